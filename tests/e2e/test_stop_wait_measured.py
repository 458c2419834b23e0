"""Escape while Stop Server waits for an administration program that shuts the server down a
little later: the status line first says what a probe saw (still running), then, once the
program has ended and the server has gone, "not running"; Start Server then starts the server
program again."""

import harness
import accessibility
from desktop import wait_until
from held_stop import HeldAdmin, leave_the_wait
from korvander import START_SERVER, STATUS_PREFIX
from stalled import Client


def body(scenario):
    admin = HeldAdmin(scenario)
    server, app, a11y = scenario.korvander_running_the_demo_server(admin_program=admin.program)
    client = Client(server.socket)
    admin.stop_and_hold(scenario, app)
    leave_the_wait(scenario, app, a11y, client)
    client.close()

    admin.let_go()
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
