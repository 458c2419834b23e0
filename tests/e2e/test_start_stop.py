"""A user starts and stops the demo server with Korvander's buttons, confirms the stop in the
message box, and closes the dialog; the settings file is rewritten in the program's format."""

import harness
import accessibility
from desktop import wait_until
from korvander import (CLOSE_DIALOG, CONFIRM_STOP, START_SERVER, STATUS_PREFIX, STOP_SERVER)


def status_line(app):
    return accessibility.find(app, "label", lambda text: text.startswith(STATUS_PREFIX),
                              "with the status line").says()


def wait_for_status(app, expected, timeout=15):
    return accessibility.wait_for_text(app, "label", lambda text: text == expected,
                                       f"saying {expected!r}", timeout)


def check_button_under_click(scenario, a11y, control):
    """The point computed from the template lies on the button of that name. Both are taken
    relative to the dialog: window managers differ in what they call a window's position."""
    name, rect = control
    dialog = accessibility.find(a11y, "dialog", lambda text: text == "Korvander", "'Korvander'")
    button = accessibility.find(a11y, "push button", lambda text: text == name, f"'{name}'")
    dx, dy, _, _ = dialog.extents()
    bx, by, bw, bh = button.extents()
    px, py = scenario.app.point(rect)
    scenario.check(bx <= dx + px < bx + bw and by <= dy + py < by + bh,
                   f"the click point for '{name}' lies on that button")


def body(scenario):
    server = scenario.demo_server()
    workdir = scenario.scratch / "work"
    workdir.mkdir()
    settings = workdir / "MySqlSettings.txt"
    # Written by hand: bare line feeds and a line the program does not keep.
    settings.write_bytes(
        f"{server.server_program}\n{server.admin_program}\nleft over\n".encode())

    app = scenario.start_korvander(workdir, server.socket)
    window = app.wait_for_window(30)
    scenario.check(scenario.desktop.window_title(window) == "Korvander",
                   "the window's caption is 'Korvander'")
    a11y = accessibility.application("Korvander", 30)
    scenario.check(status_line(a11y) == STATUS_PREFIX + "not running",
                   "the status line says the server is not running")
    for path in (server.server_program, server.admin_program):
        accessibility.find(a11y, "text", lambda text, path=path: text == path,
                           f"showing {path}")
    scenario.passed("the edit boxes show the paths from the settings file")
    scenario.screenshot("opened")

    check_button_under_click(scenario, a11y, START_SERVER)
    app.click(START_SERVER)
    wait_until("the demo server to answer", server.answers, 60)
    wait_for_status(a11y, STATUS_PREFIX + "running")
    scenario.check(len(server.starts()) == 1, "Start Server started the server program once")
    scenario.screenshot("running")

    check_button_under_click(scenario, a11y, STOP_SERVER)
    app.click(STOP_SERVER)
    box = wait_until("the confirmation box",
                     lambda: scenario.other_windows(window), 15)[0]
    scenario.check(scenario.desktop.window_title(box) == "Korvander",
                   "a message box titled 'Korvander' asks for confirmation")
    accessibility.find(a11y, "label", lambda text: text == CONFIRM_STOP, "asking to confirm")
    scenario.passed(f"the box says {CONFIRM_STOP!r}")
    scenario.screenshot("confirm")
    scenario.desktop.press(box, "Return")
    wait_until("the demo server to stop", lambda: not server.running(), 60)
    wait_for_status(a11y, STATUS_PREFIX + "not running")
    scenario.check(not server.answers(), "Stop Server shut the server down")
    scenario.screenshot("stopped")

    app.click(CLOSE_DIALOG)
    scenario.check(app.wait_exit(30) == 0, "Close Dialog ends the program with status 0")
    expected = f"{server.server_program}\r\n{server.admin_program}\r\n".encode()
    written = settings.read_bytes()
    scenario.check(written == expected,
                   f"the settings file holds the two paths with CR LF line ends: {written!r}")


if __name__ == "__main__":
    harness.run("start_stop", body)
