"""A server already runs when Korvander opens: the status line says so. Escape ends the dialog
without saving; on the way out Korvander asks whether to shut the server down, and Cancel
leaves it running while the program ends with status 0."""

import harness
import accessibility
from desktop import wait_until
from korvander import CONFIRM_STOP, STATUS_PREFIX


def body(scenario):
    server = scenario.demo_server()
    server.start_outside()  # before Korvander runs

    workdir = scenario.scratch / "work"
    workdir.mkdir()
    settings = workdir / "MySqlSettings.txt"
    # Bare line feeds: any save by the program would show as CR LF.
    original = f"{server.server_program}\n{server.admin_program}\n".encode()
    settings.write_bytes(original)

    app = scenario.start_korvander(workdir, server.socket)
    window = app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label", lambda text: text == STATUS_PREFIX + "running",
                                "saying the server is running", 10)
    scenario.passed("the status line says the server is running")

    scenario.desktop.press(window, "Escape")
    box = wait_until("the confirmation box on the way out",
                     lambda: scenario.other_windows(window), 15)[0]
    accessibility.find(a11y, "label", lambda text: text == CONFIRM_STOP, "asking to confirm")
    scenario.passed("leaving with the server counted as running asks to shut it down")
    scenario.screenshot("confirm-on-exit")

    scenario.desktop.press(box, "Escape")
    scenario.check(app.wait_exit(30) == 0, "Cancel lets the program end with status 0")
    scenario.check(server.answers(), "the server keeps running after Cancel")
    scenario.check(len(server.starts()) == 1, "Korvander started no second server")
    scenario.check(settings.read_bytes() == original, "Escape saved no settings")


if __name__ == "__main__":
    harness.run("exit", body)
