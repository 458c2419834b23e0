"""Stop Server with an administration program held at its start until the test lets it go:
it then runs the demo's own, which shuts the server down. Each run is logged."""

from desktop import wait_until
from korvander import STOP_SERVER


class HeldAdmin:
    def __init__(self, scenario):
        self.started = scenario.scratch / "admin.started"
        self.go = scenario.scratch / "admin.go"
        self.runs = scenario.scratch / "admin.runs"
        server = scenario.server or scenario.demo_server()
        self.program = scenario.scratch / "held-mysqladmin"
        self.program.write_text(
            "#!/bin/sh\n"
            f'echo "$0 $*" >> "{self.runs}"\n'
            f'touch "{self.started}"\n'
            f'while [ ! -e "{self.go}" ]; do sleep 0.05; done\n'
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

    def run_lines(self):
        return self.runs.read_text().splitlines() if self.runs.exists() else []
