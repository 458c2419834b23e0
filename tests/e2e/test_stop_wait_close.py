"""Alt+F4 while Stop Server waits for the administration program: the stop was confirmed, so
the window closes without asking again and without running the program a second time; the
program already running finishes the shutdown, and Korvander ends with status 0."""

import harness
from desktop import wait_until
from held_stop import HeldAdmin


def body(scenario):
    admin = HeldAdmin(scenario)
    server, app, _ = scenario.korvander_running_the_demo_server(admin_program=admin.program)
    admin.stop_and_hold(scenario, app)

    scenario.desktop.press(app.window, "alt+F4")
    status = app.wait_exit(30)
    scenario.check(status == 0, f"the window closed and Korvander ended with 0 (got {status})")
    scenario.check(admin.run_lines() == [f"{admin.program} -u root shutdown"],
                   "the administration program ran once, and nothing asked again")

    admin.let_go()
    wait_until("the program already running to stop the server", lambda: not server.running(),
               60)
    scenario.passed("the stop that was confirmed finished the shutdown")


if __name__ == "__main__":
    harness.run("stop_wait_close", body)
