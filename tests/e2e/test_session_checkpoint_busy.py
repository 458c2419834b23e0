"""A session manager's checkpoint during a refresh that waits for a stopped server (SIGSTOP)
is answered at once: the desktop's session save does not wait for the command. Nothing is
asked."""

import os
import signal

import accessibility
import harness
from session import start_with_server, wait_for_command
from korvander import SHOW_INFO

ANSWERED_WITHIN = 5  # seconds; the refresh itself would wait for as long as the server stops


def body(scenario):
    manager, app, window, _runs = start_with_server(scenario)
    server = scenario.server
    a11y = accessibility.application("Korvander", 30)
    pid = server.pid()
    os.kill(pid, signal.SIGSTOP)
    try:
        app.click(SHOW_INFO)
        wait_for_command(a11y, "the refresh")
        mark = len(manager.seen())
        manager.checkpoint()
        manager.wait_for("checkpoint-complete", ANSWERED_WITHIN)
        got = [event for event in manager.since(mark) if not event.startswith("save-yourself-sent")]
        scenario.check(got == ["save-yourself-done success=1", "checkpoint-complete"],
                       f"the checkpoint is answered while the refresh waits: {got}")
        scenario.check(not scenario.other_windows(window), "no box was shown")
    finally:
        os.kill(pid, signal.SIGCONT)
    scenario.check(app.process.poll() is None, "Korvander still runs")


if __name__ == "__main__":
    harness.run("session_checkpoint_busy", body)
