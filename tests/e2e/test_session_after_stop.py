"""A stop signal or a log-out that comes while Stop Server waits for the administration program
is answered after the whole command: its question shows over a window whose edit boxes and
status line the command has already refreshed (a path typed but not saved is replaced by the
saved one). A log-out held there and then answered together with a stop signal is still
reported to the session manager before Korvander ends."""

import os
import signal

import harness
import accessibility
from session import start_with_server, admin_runs, answered_meanwhile, wait_for_box
from session import wait_for_confirmation
from desktop import wait_until
from korvander import STATUS_PREFIX, STOP_SERVER

# Slow, and refused unless the test allows the shutdown.
ADMIN = ('sleep 3\n'
         'if [ -e "$0.allowed" ]; then exec "$admin" "$@"; fi\n'
         'echo "mysqladmin: refused for the test" >&2; exit 3')
SERVER_PATH_BOX = (86, 8, 290, 14)
TYPED = "/typed/but/not/saved"


def stop_server_and_wait(scenario, app, a11y, window, runs):
    """Stop Server, OK, and back once the administration program runs."""
    before = len(admin_runs(runs))
    app.click(STOP_SERVER)
    box = wait_for_confirmation(scenario, a11y, window)
    scenario.desktop.press(box, "Return")
    wait_until("the administration program to start", lambda: len(admin_runs(runs)) > before, 15)


def body(scenario):
    manager, app, window, runs = start_with_server(scenario, admin_body=ADMIN)
    server = scenario.server
    a11y = accessibility.application("Korvander", 30)
    # The pointer is moved off first: xdotool's synchronous move to where it already is
    # would wait for ever.
    for request in ("stop signal", "log-out"):
        scenario.desktop.xdotool("mousemove", "--sync", "0", "0")
        app.desktop.click(window, *app.point(SERVER_PATH_BOX))
        scenario.desktop.xdotool("key", "ctrl+a")
        scenario.desktop.xdotool("type", "--delay", "10", TYPED)
        accessibility.find(a11y, "text", lambda text: text == TYPED, "showing the typed path")
        stop_server_and_wait(scenario, app, a11y, window, runs)
        mark = len(manager.seen())
        if request == "stop signal":
            os.kill(app.process.pid, signal.SIGTERM)
        else:
            manager.logout()
        failure = wait_for_box(scenario, window, "the failure box", 30)
        early = answered_meanwhile(manager, mark, a11y)
        scenario.check(early == [], f"nothing is answered while the stop runs: {early}")
        scenario.desktop.press(failure, "Return")
        question = wait_for_confirmation(scenario, a11y, window)
        said = [node.says() for node in accessibility.nodes(a11y)]
        scenario.check(TYPED not in said and server.server_program in said,
                       f"when the {request} is asked, the edit box shows the saved path")
        scenario.check(STATUS_PREFIX + "running" in said, "and the status line is there")
        scenario.screenshot(f"question-after-stop-{request.replace(' ', '-')}")
        scenario.desktop.press(question, "Escape")
        wait_until("the question to close", lambda: question not in scenario.other_windows(window),
                   15)
        if request == "log-out":
            manager.wait_for("shutdown-cancelled-complete")
        scenario.check(app.process.poll() is None and server.answers(),
                       "Cancel keeps Korvander and the server running")
        scenario.check(not scenario.other_windows(window), "no box is left open")

    # The shutdown is allowed now: a log-out and then a stop signal during the wait. The
    # stop ends the program; the log-out held meanwhile is still reported done.
    (scenario.scratch / "admin.allowed").touch()
    scenario.desktop.xdotool("mousemove", "--sync", "0", "0")
    stop_server_and_wait(scenario, app, a11y, window, runs)
    mark = len(manager.seen())
    manager.logout()
    early = answered_meanwhile(manager, mark, a11y)
    scenario.check(early == [], f"the log-out waits for the stop: {early}")
    os.kill(app.process.pid, signal.SIGTERM)
    scenario.check(app.wait_exit(60) == 0, "Korvander ends with status 0")
    manager.sync()  # what Korvander wrote before it ended is read
    late = manager.since(mark)
    scenario.check("save-yourself-done success=1" in late,
                   f"the held log-out is reported done before the end: {late}")
    scenario.check(not any(event.startswith("interact-request") for event in late),
                   "without a question")
    scenario.check(not server.answers(), "the server was shut down")
    scenario.check(len(admin_runs(runs)) == 3, f"one run per stop: {admin_runs(runs)}")


if __name__ == "__main__":
    harness.run("session_after_stop", body)
