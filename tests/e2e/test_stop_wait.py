"""While the administration program takes its time, Korvander's window stays alive: minimised
and brought back during Stop Server's wait, it is painted again (not left black). The slow
program then fails: its box shows the error line that followed its blank lines, the server
still counts as running, and a second Stop Server stops it."""

import harness
import accessibility
from desktop import wait_until
from korvander import CLOSE_DIALOG, CONFIRM_STOP, STATUS_PREFIX, STOP_SERVER


def painted_like(scenario, window, before):
    """The window's grey level when it looks as it did before (painted, not black)."""
    now = scenario.brightness(window, "during-wait")
    return now if abs(now - before) < 0.1 else None


def body(scenario):
    server = scenario.demo_server()
    slow_admin = scenario.scratch / "slow-mysqladmin"
    # The first run waits until the test lets it go and fails the way mysqladmin does, blank
    # lines and a bell first; later runs are the real program.
    started = scenario.scratch / "admin.started"
    go = scenario.scratch / "admin.go"
    slow_admin.write_text(
        "#!/bin/sh\n"
        f'if [ ! -e "{started}" ]; then\n'
        f'    touch "{started}"\n'
        f'    while [ ! -e "{go}" ]; do sleep 0.05; done\n'
        "    printf '\\n\\n\\aerror: the slow shutdown failed\\n' >&2; exit 1\n"
        "fi\n"
        f'exec "{server.admin_program}" "$@"\n')
    slow_admin.chmod(0o755)
    _, app, a11y = scenario.korvander_running_the_demo_server(admin_program=slow_admin)
    window = app.window
    painted = scenario.brightness(window, "before-stop")
    scenario.check(painted > 0.3, f"the window is painted before the stop ({painted:.2f})")

    app.click(STOP_SERVER)
    box = wait_until("the confirmation box", lambda: scenario.other_windows(window), 15)[0]
    accessibility.find(a11y, "label", lambda text: text == CONFIRM_STOP, "asking to confirm")
    scenario.desktop.press(box, "Return")
    wait_until("the confirmation box to close", lambda: not scenario.other_windows(window), 10)
    wait_until("the administration program to start", started.exists, 15)

    # Minimising unmaps the window; what it shows when mapped again is only what it paints.
    scenario.desktop.xdotool("windowminimize", str(window))
    wait_until("the window to be minimised", lambda: scenario.desktop.is_iconic(window), 10)
    scenario.desktop.restore(window)
    wait_until("the window to come back", lambda: not scenario.desktop.is_iconic(window), 10)
    during = wait_until("the window to be painted again",
                        lambda: painted_like(scenario, window, painted), 15)
    scenario.passed(f"the window was painted again during the wait, the program held "
                    f"({during:.2f}, before {painted:.2f})")

    go.touch()
    failure = wait_until("the failure box", lambda: scenario.other_windows(window), 30)[0]
    # The exit status and the error line exist only once the program has ended.
    accessibility.find(a11y, "label",
                       lambda text: "failed with exit status 1" in text
                       and text.endswith("\n\nerror: the slow shutdown failed"),
                       "reporting the failure with the program's first error line")
    scenario.passed("the stop waited for the program's end; the failure box shows the error "
                    "line after the blank lines, without the bell")
    scenario.screenshot("failure-box")
    scenario.desktop.press(failure, "Return")
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server still runs", 15)
    scenario.check(server.answers(), "the server still answers after the failed stop")

    # xdotool's synchronous move waits for motion: the pointer still rests on the button.
    scenario.desktop.xdotool("mousemove", "0", "0")
    app.click(STOP_SERVER)
    box = wait_until("the confirmation box", lambda: scenario.other_windows(window), 15)[0]
    scenario.desktop.press(box, "Return")
    wait_until("the demo server to stop", lambda: not server.running(), 60)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "not running",
                                "saying the server is not running", 15)
    scenario.check(not scenario.other_windows(window),
                   "a successful stop shows no box after the confirmation")
    scenario.screenshot("stopped")

    app.click(CLOSE_DIALOG)
    scenario.check(app.wait_exit(30) == 0, "Close Dialog ends the program with status 0")


if __name__ == "__main__":
    harness.run("stop_wait", body)
