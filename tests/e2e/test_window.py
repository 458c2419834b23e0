"""With no settings file the dialog offers the default programs in the working folder; it
minimises and comes back at the same place and size; it cannot be maximised; its close box
ends it without saving anything."""

import os
from pathlib import Path

import harness
import accessibility
from desktop import wait_until
from korvander import MINIMIZE_DIALOG, STATUS_PREFIX

CONVENTIONAL_BIN_DIR = Path("/usr/local/mysql/bin")


def allowed_actions(desktop, window):
    return desktop.xprop(window, "_NET_WM_ALLOWED_ACTIONS")


def body(scenario):
    # No server runs for this scenario: the socket is never created.
    workdir = scenario.scratch / "work"
    workdir.mkdir()
    app = scenario.start_korvander(workdir, str(scenario.scratch / "no-server.sock"))
    window = app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label", lambda text: text == STATUS_PREFIX + "not running",
                                "saying the server is not running", 10)

    folder = CONVENTIONAL_BIN_DIR if CONVENTIONAL_BIN_DIR.exists() else workdir
    for name in ("mysqld", "mysqladmin"):
        path = os.path.join(folder, name)
        accessibility.find(a11y, "text", lambda text, path=path: text == path, f"showing {path}")
    scenario.passed(f"the edit boxes offer mysqld and mysqladmin in {folder}")

    actions = allowed_actions(scenario.desktop, window)
    scenario.check("_NET_WM_ACTION_MINIMIZE" in actions, "the window can be minimised")
    scenario.check("MAXIMIZE" not in actions, "the window cannot be maximised")
    scenario.check("_NET_WM_ACTION_RESIZE" not in actions, "the window cannot be resized")

    before = scenario.desktop.geometry(window)
    app.click(MINIMIZE_DIALOG)
    wait_until("the window to be minimised", lambda: scenario.desktop.is_iconic(window), 10)
    scenario.passed("Minimize Dialog minimises the window")
    scenario.screenshot("minimised")
    scenario.desktop.restore(window)
    wait_until(f"the window to come back at {before}",
               lambda: not scenario.desktop.is_iconic(window)
               and scenario.desktop.geometry(window) == before, 10)
    scenario.passed("restored at the same place and size")
    scenario.screenshot("restored")

    # The window manager's close key sends the same request as the close box.
    scenario.desktop.press(window, "alt+F4")
    scenario.check(app.wait_exit(30) == 0, "the close box ends the program with status 0")
    scenario.check(not (workdir / "MySqlSettings.txt").exists(),
                   "closing by the close box saves no settings file")


if __name__ == "__main__":
    harness.run("window", body)
