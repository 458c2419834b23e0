"""A session manager's checkpoint (a save while the session goes on) with the server counted as
running: nothing is asked, the save is reported done, nothing is run, and Korvander and the
server go on. A log-out after it is still asked about."""

import harness
import accessibility
from session import start_with_server, admin_runs, answered_meanwhile, wait_for_confirmation
from korvander import STATUS_PREFIX


def body(scenario):
    manager, app, window, runs = start_with_server(scenario)
    server = scenario.server
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label", lambda text: text == STATUS_PREFIX + "running",
                                "saying the server is running", 10)
    mark = len(manager.seen())
    manager.checkpoint()
    manager.wait_for("checkpoint-complete")
    got = answered_meanwhile(manager, mark, a11y)
    scenario.check(got == ["save-yourself-done success=1", "checkpoint-complete"],
                   f"the save is reported done without asking: {got}")
    scenario.check(not scenario.other_windows(window), "no box was shown")
    scenario.check(app.process.poll() is None, "Korvander still runs")
    scenario.check(server.answers(), "the server is still up")
    scenario.check(admin_runs(runs) == [], "nothing was run")

    mark = len(manager.seen())
    manager.logout()
    box = wait_for_confirmation(scenario, a11y, window)
    scenario.passed("a log-out after the checkpoint still asks")
    scenario.desktop.press(box, "Escape")
    manager.wait_for("shutdown-cancelled-complete")
    scenario.check(app.process.poll() is None and server.answers(),
                   "Cancel keeps Korvander and the server running")


if __name__ == "__main__":
    harness.run("session_checkpoint", body)
