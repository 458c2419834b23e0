"""Escape while Stop Server waits for an administration program that shuts the server down a
little later: the status line first says what a probe saw (still running), then, once the
program has ended and the server has gone, "not running"; Start Server then starts the server
program again."""

import harness
import accessibility
from desktop import wait_until
from korvander import START_SERVER, STATUS_PREFIX, STOP_SERVER


def body(scenario):
    started = scenario.scratch / "admin.started"
    go = scenario.scratch / "admin.go"
    server = scenario.demo_server()
    admin = scenario.scratch / "slow-mysqladmin"
    admin.write_text(
        "#!/bin/sh\n"
        f'touch "{started}"\n'
        f'while [ ! -e "{go}" ]; do sleep 0.05; done\n'
        f'exec "{server.admin_program}" "$@"\n')
    admin.chmod(0o755)
    server, app, a11y = scenario.korvander_running_the_demo_server(admin_program=admin)

    app.click(STOP_SERVER)
    box = wait_until("the confirmation box", lambda: scenario.other_windows(app.window), 15)[0]
    scenario.desktop.press(box, "Return")
    wait_until("the administration program to start", started.exists, 15)
    scenario.desktop.press(app.window, "Escape")
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server still runs, from a probe", 15)
    scenario.check(not scenario.other_windows(app.window), "leaving the wait shows no box")

    go.touch()
    wait_until("the program to stop the server", lambda: not server.running(), 60)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "not running",
                                "saying the server is not running, measured again", 15)
    scenario.passed("the end of the left program measured the server again")

    starts = len(server.starts())
    scenario.desktop.xdotool("mousemove", "0", "0")
    app.click(START_SERVER)
    wait_until("the demo server to answer", server.answers, 60)
    scenario.check(len(server.starts()) == starts + 1, "Start Server started the server program")
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server is running", 15)


if __name__ == "__main__":
    harness.run("stop_wait_measured", body)
