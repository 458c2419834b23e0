"""Stop Server with an administration program held at its start until the test lets it go:
it then runs the demo's own, which shuts the server down (or, when told to, fails its first
run). Each run is logged, and the pid of the last one kept."""

from desktop import wait_until
from korvander import STATUS_PREFIX, STOP_SERVER


class HeldAdmin:
    FAILURE = "mysqladmin: refused to shut down"

    def __init__(self, scenario, fails_first=False):
        self.started = scenario.scratch / "admin.started"
        self.go = scenario.scratch / "admin.go"
        self.runs = scenario.scratch / "admin.runs"
        self.pid_file = scenario.scratch / "admin.pid"
        server = scenario.server or scenario.demo_server()
        failing = (f'[ "$(wc -l < "{self.runs}")" -eq 1 ] && echo "{self.FAILURE}" >&2 && '
                   "exit 1\n" if fails_first else "")
        self.program = scenario.scratch / "held-mysqladmin"
        self.program.write_text(
            "#!/bin/sh\n"
            f'echo "$0 $*" >> "{self.runs}"\n'
            f'echo $$ > "{self.pid_file}.new" && mv "{self.pid_file}.new" "{self.pid_file}"\n'
            f'touch "{self.started}"\n'
            f'while [ ! -e "{self.go}" ]; do sleep 0.05; done\n'
            f"{failing}"
            f'exec "{server.admin_program}" "$@"\n')
        self.program.chmod(0o755)

    def stop_and_hold(self, scenario, app):
        """Presses Stop Server, answers OK, and returns once the program runs, held."""
        app.click(STOP_SERVER)
        box = wait_until("the confirmation box", lambda: scenario.other_windows(app.window),
                         15)[0]
        scenario.desktop.press(box, "Return")
        wait_until("the administration program to start", self.started.exists, 15)

    def let_go(self):
        self.go.touch()

    def pid(self):
        return int(self.pid_file.read_text())

    def run_lines(self):
        return self.runs.read_text().splitlines() if self.runs.exists() else []


def leave_the_wait(scenario, app, a11y, client):
    """Escape while Stop Server waits for a program that is held. F1 during the wait is
    dropped: help opening shows that Escape ended the wait. No box shows, and the server was
    asked whether it still runs (client counts its connections), as the status line says."""
    import accessibility  # the scenarios that never read the bus do without pyatspi

    connections = client.connections()
    scenario.desktop.press(app.window, "Escape")
    others = app.open_help_once_idle(a11y)
    scenario.check(len(others) == 1, "leaving the wait shows no box, only help")
    app.close_help(a11y, others[0])
    probes = client.connections() - connections
    scenario.check(probes >= 1, f"the server was asked whether it still runs ({probes} "
                                "connection)")
    accessibility.find(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                       "saying the server still runs, from that probe")
