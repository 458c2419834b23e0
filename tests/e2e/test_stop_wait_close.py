"""Alt+F4 while Stop Server waits for the administration program: the stop was confirmed, so
the window closes without asking again and without running the program a second time; the
program already running finishes the shutdown, and Korvander ends with status 0."""

import harness
from desktop import wait_until
from korvander import STOP_SERVER


def body(scenario):
    started = scenario.scratch / "admin.started"
    go = scenario.scratch / "admin.go"
    runs = scenario.scratch / "admin.runs"
    server = scenario.demo_server()
    admin = scenario.scratch / "slow-mysqladmin"
    admin.write_text(
        "#!/bin/sh\n"
        f'echo "$0 $*" >> "{runs}"\n'
        f'touch "{started}"\n'
        f'while [ ! -e "{go}" ]; do sleep 0.05; done\n'
        f'exec "{server.admin_program}" "$@"\n')
    admin.chmod(0o755)
    server, app, _ = scenario.korvander_running_the_demo_server(admin_program=admin)

    app.click(STOP_SERVER)
    box = wait_until("the confirmation box", lambda: scenario.other_windows(app.window), 15)[0]
    scenario.desktop.press(box, "Return")
    wait_until("the administration program to start", started.exists, 15)

    scenario.desktop.press(app.window, "alt+F4")
    status = app.wait_exit(30)
    scenario.check(status == 0, f"the window closed and Korvander ended with 0 (got {status})")
    scenario.check(runs.read_text().splitlines() == [f"{admin} -u root shutdown"],
                   "the administration program ran once, and nothing asked again")

    go.touch()
    wait_until("the program already running to stop the server", lambda: not server.running(),
               60)
    scenario.passed("the stop that was confirmed finished the shutdown")


if __name__ == "__main__":
    harness.run("stop_wait_close", body)
