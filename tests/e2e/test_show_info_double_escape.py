"""Two Escapes 80 ms apart during Show Info, with the server stopped in the middle of a big
table: the first ends the refresh, the second is part of the same leave. The window stays and
no question shows (closing the dialog would bring the exit question, OK its default)."""

import accessibility
import harness
from desktop import E2EError, wait_until
from korvander import CONFIRM_STOP
from stalled import Client, go_on, make_tables, stop_in_big_table


def help_opened(scenario, app):
    """F1 until help opens: a press during the refresh is dropped, and the presses come in
    order, so help shows once both Escapes have been handled."""
    def opened():
        if app.window not in scenario.desktop.visible_windows("Korvander"):
            raise E2EError("the window closed: the second Escape reached the idle dialog")
        scenario.desktop.press(app.window, "F1")
        return scenario.other_windows(app.window)
    return wait_until("help to open after the refresh", opened, 10)[0]


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()
    client = Client(server.socket)
    make_tables(client)
    pid = stop_in_big_table(app, client, server)
    try:
        scenario.desktop.xdotool("windowactivate", "--sync", str(app.window))
        scenario.desktop.xdotool("key", "--delay", "80", "Escape", "Escape")
        help_window = help_opened(scenario, app)
        scenario.check(app.process.poll() is None, "Korvander still runs")
        scenario.check(app.window in scenario.desktop.visible_windows("Korvander"),
                       "the window stays after two Escapes 80 ms apart")
        scenario.check(not any(node.says() == CONFIRM_STOP for node in accessibility.nodes(a11y)),
                       "no exit question")
        scenario.screenshot("after-double-escape")
    finally:
        go_on(client, pid)
    scenario.desktop.press(help_window, "Escape")
    wait_until("help to close",
               lambda: scenario.desktop.visible_windows("Korvander") == [app.window], 10)
    client.close()


if __name__ == "__main__":
    harness.run("show_info_double_escape", body)
