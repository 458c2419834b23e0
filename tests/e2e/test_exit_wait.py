"""Close Dialog, then OK, with an administration program that hangs: the dialog goes, and a
window says that Korvander waits for that program. Its Stop Waiting button ends the program
with status 0; so does a stop signal, the second time round. The program runs on."""

import os
import signal

import harness
import accessibility
from desktop import wait_until
from korvander import CLOSE_DIALOG, STATUS_PREFIX


def close_and_wait(scenario, app, a11y, hanging_admin):
    """Close Dialog, OK to the question; returns the waiting window once it shows."""
    # xdotool's synchronous move waits for motion: the pointer may rest where it goes.
    scenario.desktop.xdotool("mousemove", "0", "0")
    app.click(CLOSE_DIALOG)
    box = wait_until("the question on the way out",
                     lambda: scenario.other_windows(app.window), 15)[0]
    scenario.desktop.press(box, "Return")
    notice = wait_until("a window about the wait",
                        lambda: [w for w in scenario.desktop.visible_windows("Korvander")
                                 if w not in (app.window, box)], 15)[0]
    accessibility.find(a11y, "label",
                       lambda t: t == f"Korvander is waiting for the administration program "
                                      f"\u2068{hanging_admin}\u2069 to shut down the MySQL "
                                      "server.",
                       "naming the program it waits for")
    scenario.passed("a window says what Korvander waits for")
    return notice


def body(scenario):
    pid_file = scenario.scratch / "admin.pid"
    hanging_admin = scenario.scratch / "hanging-mysqladmin"
    hanging_admin.write_text(f'#!/bin/sh\necho $$ > "{pid_file}"\nexec sleep 300\n')
    hanging_admin.chmod(0o755)
    server, app, a11y = scenario.korvander_running_the_demo_server(admin_program=hanging_admin)

    notice = close_and_wait(scenario, app, a11y, hanging_admin)
    scenario.screenshot("waiting")
    scenario.desktop.press(notice, "Return")
    scenario.check(app.wait_exit(15) == 0, "Stop Waiting ends the program with status 0")
    pid = int(pid_file.read_text())
    scenario.check(os.path.exists(f"/proc/{pid}"), "the administration program runs on")
    os.kill(pid, signal.SIGKILL)
    pid_file.unlink()

    app = scenario.start_korvander(scenario.scratch / "work", server.socket)
    app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server is running", 15)
    close_and_wait(scenario, app, a11y, hanging_admin)
    app.process.send_signal(signal.SIGTERM)
    scenario.check(app.wait_exit(15) == 0, "SIGTERM during the wait ends the program with status 0")
    pid = int(pid_file.read_text())
    scenario.check(os.path.exists(f"/proc/{pid}"), "the administration program runs on")
    os.kill(pid, signal.SIGKILL)


if __name__ == "__main__":
    harness.run("exit_wait", body)
