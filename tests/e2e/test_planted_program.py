"""Korvander started in a folder that every user may write (mode 1777), where another user
planted a server program under the default name: Start Server runs nothing, one box says why
and names the program, the status line still says not running, and the planted program's
mark never appears. Needs root, to plant as nobody."""

import harness
import accessibility
from desktop import wait_until
from korvander import START_SERVER, STATUS_PREFIX
from planted import plant, shared_folder


def body(scenario):
    shared = shared_folder(scenario)
    marker = shared / "planted-ran"
    planted = shared / "mysqld"
    plant(planted, f"touch {marker}\n")
    scenario.passed("nobody planted the server program")

    app = scenario.start_korvander(shared, str(scenario.scratch / "no-server.sock"))
    app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "not running",
                                "saying the server is not running", 15)

    app.click(START_SERVER)
    box = wait_until("a box about the planted program",
                     lambda: scenario.other_windows(app.window), 15)[0]
    accessibility.find(a11y, "label",
                       lambda t: t == f"The server program \u2068{planted}\u2069 was not started: "
                       "it belongs to another user, in a folder that every user may write.",
                       "naming the program and why it was not started")
    scenario.passed("one box names the planted program and says why")
    scenario.screenshot("planted-refused")
    scenario.desktop.press(box, "Return")
    wait_until("the box to close", lambda: not scenario.other_windows(app.window), 15)
    accessibility.find(a11y, "label", lambda t: t == STATUS_PREFIX + "not running",
                       "still saying the server is not running")
    scenario.check(not marker.exists(), "the planted program did not run")

    scenario.desktop.press(app.window, "Escape")
    scenario.check(app.wait_exit(30) == 0, "nothing counted as running: the window just closes")
    scenario.check(not marker.exists(), "the planted program did not run on the way out either")


if __name__ == "__main__":
    harness.run("planted_program", body)
