"""A log-out whose shutdown fails: the user agrees, the administration program fails, and its
one failure box is shown. The server still answers, but the user has answered the question of
this log-out already: the save is reported done and Korvander ends with status 0 without
asking a second time."""

import harness
import accessibility
from session import start_with_server, admin_runs, wait_for_box, wait_for_confirmation
from desktop import E2EError, wait_until
from korvander import CONFIRM_STOP

FAILING_ADMIN = 'echo "mysqladmin: shutdown refused for the test" >&2; exit 3'
FAILURE_PREFIX = "The administration program"


def body(scenario):
    manager, app, window, runs = start_with_server(scenario, admin_body=FAILING_ADMIN)
    server = scenario.server
    a11y = accessibility.application("Korvander", 30)
    manager.logout()
    box = wait_for_confirmation(scenario, a11y, window)
    scenario.desktop.press(box, "Return")
    failure = wait_until("the failure box",
                         lambda: [w for w in scenario.other_windows(window) if w != box], 30)[0]
    accessibility.find(a11y, "label", lambda text: text.startswith(FAILURE_PREFIX) and
                       "exit status 3" in text, "reporting the failure")
    scenario.passed("the failed administration program is reported in a box")
    scenario.screenshot("failure-box")
    scenario.desktop.press(failure, "Return")
    outcome = wait_until(
        "Korvander to end or to show another box",
        lambda: "ended" if app.process.poll() is not None else
        ("box" if scenario.other_windows(window) else None), 30)
    if outcome == "box":
        said = [node.says() for node in accessibility.nodes(a11y) if node.role == "label"]
        asked_again = CONFIRM_STOP in said
        scenario.screenshot("second-box")
        raise E2EError(f"another box after the failure (asked again: {asked_again}): {said}")
    scenario.passed("no second question and no other box")
    scenario.check(app.wait_exit(5) == 0, "Korvander ended with status 0")
    manager.sync()  # what Korvander wrote before it ended is read
    scenario.check(admin_runs(runs) == ["-u root shutdown"],
                   f"the administration program ran once: {admin_runs(runs)}")
    scenario.check(manager.find("save-yourself-done success=1") is not None,
                   "the save is reported done")
    scenario.check(manager.find("interact-done cancel-shutdown=1") is None,
                   "the shutdown was not cancelled")
    scenario.check(server.answers(), "the server, which the failed stop left up, still runs")


if __name__ == "__main__":
    harness.run("session_failed_stop", body)
