"""A long refresh says how to leave it, and leaving it leaves nothing running on the server.
With the server stopped (SIGSTOP) in the middle of a large table, a band in the window, read
through the accessibility bus as a screen reader reads it, names the table and says "Esc";
Escape ends the refresh and the band goes. Then a refresh inside a view that computes for
hours: after Escape the server's process list no longer shows the view's statement."""

import accessibility
import harness
from desktop import wait_until
from korvander import SHOW_INFO
from stalled import DB, Client, go_on, make_tables, stop_in_big_table

SLOW_DB = "a_slow_view"  # listed before the stalled database, so the refresh meets it first
SLOW_QUERY = "SELECT * FROM `v`"


def band_texts(a11y):
    return [node.says() for node in accessibility.nodes(a11y)
            if node.role == "label" and "Esc" in node.says()]


def band(scenario, server, app, a11y, client):
    pid = stop_in_big_table(app, client, server)
    try:
        text = accessibility.wait_for_text(
            a11y, "label", lambda said: "Esc" in said and "table \u2068big\u2069" in said,
            "naming the big table and Escape", 10)
        scenario.check(f"database \u2068{DB}\u2069" in text and text.endswith("Press Esc to stop."),
                       f"the band names the database and how to leave: {text!r}")
        scenario.screenshot("band")
        scenario.desktop.press(app.window, "Escape")
        wait_until("the band to go", lambda: not band_texts(a11y), 5)
        scenario.passed("the band went with the refresh, the server still stopped")
    finally:
        go_on(client, pid)
    wait_until("the refresh's connection to leave the server",
               lambda: not client.sessions_in_db(), 15)


def statement_on_the_view(client):
    return client.rows("SELECT ID FROM information_schema.PROCESSLIST "
                       f"WHERE INFO = '{SLOW_QUERY}'")


def slow_view(scenario, app, client):
    client.rows(f"CREATE DATABASE {SLOW_DB}; "
                f"CREATE VIEW {SLOW_DB}.v AS SELECT BENCHMARK(1000000000000, 1) AS b")
    try:
        # The pointer rests on the button since the last click, and a move to where it is
        # already would wait for ever.
        scenario.desktop.xdotool("mousemove", "0", "0")
        app.click(SHOW_INFO)
        wait_until("the refresh to read the slow view", lambda: statement_on_the_view(client), 30)
        scenario.desktop.press(app.window, "Escape")
        wait_until("the view's statement to end on the server",
                   lambda: not statement_on_the_view(client), 15)
        scenario.passed("after Escape the view's statement is gone from the process list")
    finally:
        for (session,) in statement_on_the_view(client):
            client.rows(f"KILL QUERY {session}")
        client.rows(f"DROP DATABASE {SLOW_DB}")


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()
    client = Client(server.socket)
    make_tables(client)
    band(scenario, server, app, a11y, client)
    slow_view(scenario, app, client)
    scenario.check(app.process.poll() is None, "Korvander still runs")
    client.close()


if __name__ == "__main__":
    harness.run("show_info_band", body)
