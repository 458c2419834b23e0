"""Escape during Stop Server's wait, then the administration program fails, the server still
running; later Close Dialog: the exit measures the server again, finds it running, and asks
the question of the stop at exit. OK runs the program again, which now stops the server."""

from pathlib import Path

import accessibility
import harness
from desktop import wait_until
from held_stop import HeldAdmin
from korvander import CLOSE_DIALOG, CONFIRM_STOP, STATUS_PREFIX


def body(scenario):
    admin = HeldAdmin(scenario, fails_first=True)
    server, app, a11y = scenario.korvander_running_the_demo_server(admin_program=admin.program)
    admin.stop_and_hold(scenario, app)
    scenario.desktop.press(app.window, "Escape")
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server still runs, from a probe", 15)

    pid = admin.pid()
    admin.let_go()
    wait_until("Korvander to collect the failed program",
               lambda: not Path(f"/proc/{pid}").exists(), 30)
    help_windows = app.open_help_once_idle(a11y)
    scenario.check(len(help_windows) == 1, "the left program's failure brought no box")
    app.close_help(a11y, help_windows[0])
    scenario.check(server.answers(), "the server still runs after the failed stop")
    accessibility.find(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                       "the status line says it runs")

    app.click(CLOSE_DIALOG)
    box = wait_until("the exit's question", lambda: scenario.other_windows(app.window), 15)[0]
    accessibility.find(a11y, "label", lambda t: t == CONFIRM_STOP,
                       "asking to stop the server that still runs")
    scenario.screenshot("asked-at-exit")
    scenario.desktop.press(box, "Return")
    scenario.check(app.wait_exit(60) == 0, "Korvander ended with 0")
    wait_until("the server to stop", lambda: not server.running(), 60)
    scenario.check(len(admin.run_lines()) == 2,
                   "the program ran once for the left stop and once for the exit's")


if __name__ == "__main__":
    harness.run("stop_left_then_fails", body)
