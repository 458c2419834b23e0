"""Escape while Stop Server waits for an administration program that takes its time: the wait
ends at once without a box, the status line comes from asking the server (still running), the
window stays open, and the program runs on to its own end, where Korvander collects it."""

from pathlib import Path

import harness
from desktop import wait_until
from held_stop import leave_the_wait
from korvander import STOP_SERVER
from stalled import Client


def state(pid):
    """The process's state letter ('Z' for a zombie), or None once it is gone."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def body(scenario):
    pid_file = scenario.scratch / "admin.pid"
    go = scenario.scratch / "admin.go"
    done = scenario.scratch / "admin.done"
    slow_admin = scenario.scratch / "slow-mysqladmin"
    # Runs until the test lets it go, long after the wait was left.
    slow_admin.write_text(
        "#!/bin/sh\n"
        f'echo $$ > "{pid_file}"\n'
        f'while [ ! -e "{go}" ]; do sleep 0.05; done\n'
        "echo 'mysqladmin: written after the wait was left' >&2\n"
        f'touch "{done}"\n')
    slow_admin.chmod(0o755)
    server, app, a11y = scenario.korvander_running_the_demo_server(admin_program=slow_admin)
    client = Client(server.socket)

    app.click(STOP_SERVER)
    box = wait_until("the confirmation box", lambda: scenario.other_windows(app.window), 15)[0]
    scenario.desktop.press(box, "Return")
    wait_until("the administration program to start", pid_file.exists, 15)
    pid = int(wait_until("its pid", lambda: pid_file.read_text().strip(), 5))

    leave_the_wait(scenario, app, a11y, client)
    scenario.check(state(pid) not in (None, "Z") and not done.exists(),
                   "the wait ended while the administration program still ran")
    scenario.check(app.window in scenario.desktop.visible_windows("Korvander"),
                   "Escape left the window open")
    scenario.screenshot("wait-left")

    go.touch()
    wait_until("the administration program to end on its own", done.exists, 30)
    wait_until("Korvander to collect it", lambda: state(pid) is None, 10)
    scenario.passed("the administration program wrote after the wait, ended, and was collected")
    scenario.check(server.answers(), "the server still answers")
    client.close()


if __name__ == "__main__":
    harness.run("stop_wait_left", body)
