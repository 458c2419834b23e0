"""Alt+F4 while Stop Server waits for the administration program: the stop was confirmed, so
the window closes without asking again and without running the program a second time; the
exit waits for the program already running in a window of its own, the program finishes the
shutdown, and Korvander ends with status 0."""

import accessibility
import harness
from desktop import wait_until
from held_stop import HeldAdmin


def body(scenario):
    admin = HeldAdmin(scenario)
    server, app, a11y = scenario.korvander_running_the_demo_server(admin_program=admin.program)
    admin.stop_and_hold(scenario, app)

    scenario.desktop.press(app.window, "alt+F4")
    accessibility.wait_for_text(
        a11y, "label",
        lambda t: t == "Korvander is waiting for the administration program "
                       f"\u2068{admin.program}\u2069 to shut down the MySQL server.",
        "the exit's window, waiting for the program already running", 15)
    scenario.check(app.window not in scenario.desktop.visible_windows("Korvander"),
                   "the dialog closed")
    scenario.check(admin.run_lines() == [f"{admin.program} -u root shutdown"],
                   "the administration program ran once, and nothing asked again")

    admin.let_go()
    status = app.wait_exit(60)
    scenario.check(status == 0, f"Korvander ended with 0 once the program ended (got {status})")
    wait_until("the program already running to stop the server", lambda: not server.running(),
               60)
    scenario.passed("the stop that was confirmed finished the shutdown")
    scenario.check(admin.run_lines() == [f"{admin.program} -u root shutdown"],
                   "the exit asked nothing and ran no second program")


if __name__ == "__main__":
    harness.run("stop_wait_close", body)
