"""A view whose name looks like an image of a FIFO, read by Show Info: the name is never taken
as markup. The band names it as typed characters, in an isolate inside our sentence; nothing
ever opens the FIFO (a window reading it would freeze for good); the window stays painted and
answers, and Escape leaves the refresh."""

import os
import threading

import accessibility
import harness
from desktop import wait_until
from korvander import SHOW_INFO
from stalled import Client

DB = "a_hostile"  # listed before the demo's own database, so the refresh meets it first
ISOLATE = "\u2068{}\u2069"


class WatchedFifo:
    """A FIFO whose writer waits for a reader: any reader of it is counted, and gets an empty
    file at once rather than hanging."""

    def __init__(self, path):
        self.path = path
        self.opens = 0
        self.done = False
        os.mkfifo(path, 0o666)
        self.writer = threading.Thread(target=self._write, daemon=True)
        self.writer.start()

    def _write(self):
        while not self.done:
            fd = os.open(self.path, os.O_WRONLY)
            if not self.done:
                self.opens += 1
            os.close(fd)

    def close(self):
        self.done = True
        fd = os.open(self.path, os.O_RDONLY | os.O_NONBLOCK)
        self.writer.join(10)
        os.close(fd)


def statement_on_the_view(client, view):
    return client.rows("SELECT ID FROM information_schema.PROCESSLIST "
                       f"WHERE INFO = 'SELECT * FROM `{view}`'")


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()
    fifo = WatchedFifo(str(scenario.scratch / "f"))
    view = f"<img src={fifo.path}>"
    client = Client(server.socket)
    client.rows(f"CREATE DATABASE {DB}; "
                f"CREATE VIEW {DB}.`{view}` AS SELECT BENCHMARK(1000000000000, 1) AS b")
    try:
        app.click(SHOW_INFO)
        wait_until("the refresh to read the view", lambda: statement_on_the_view(client, view),
                   30)
        expected = (f"Reading table {ISOLATE.format(view)} in database {ISOLATE.format(DB)}: "
                    "0 rows so far. Press Esc to stop.")
        text = accessibility.wait_for_text(a11y, "label", lambda said: "Esc" in said,
                                           "the band over the tree", 10)
        scenario.check(text == expected, f"the band names the view as typed: {text!r}")
        scenario.check(fifo.opens == 0, "nothing opened the FIFO the name points at")
        scenario.check(scenario.brightness(app.window, "band") > 0.3,
                       "the window is painted while the view is read")
        scenario.screenshot("hostile-band")

        scenario.desktop.press(app.window, "Escape")
        wait_until("the band to go",
                   lambda: not [n for n in accessibility.nodes(a11y)
                                if n.role == "label" and "Esc" in n.says()], 10)
        wait_until("the view's statement to end on the server",
                   lambda: not statement_on_the_view(client, view), 15)
        scenario.passed("Escape left the refresh, and its statement ended on the server")
        help_windows = app.open_help_once_idle(a11y)
        scenario.check(len(help_windows) == 1, "the window answers: help opened, and no box")
        scenario.check(fifo.opens == 0, "nothing opened the FIFO, the tree's items included")
    finally:
        for (session,) in statement_on_the_view(client, view):
            client.rows(f"KILL QUERY {session}")
        client.rows(f"DROP DATABASE {DB}")
        client.close()
        fifo.close()


if __name__ == "__main__":
    harness.run("hostile_view_name", body)
