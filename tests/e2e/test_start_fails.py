"""A server program that fails at once: one box names it and how it ended, the status line
says the server is not running, and Start Server works again. A wrapper that starts the
server and ends well then shows no box, and the server counts as running."""

import os

import harness
import accessibility
from desktop import wait_until
from korvander import START_SERVER, STATUS_PREFIX


def threads_of(pid):
    return set(os.listdir(f"/proc/{pid}/task"))


def body(scenario):
    server = scenario.demo_server()
    # The first start fails; the next ones start the server in the background and end with 0.
    failed_once = scenario.scratch / "failed-once"
    wrapper_pid = scenario.scratch / "wrapper.pid"
    wrapper = scenario.scratch / "mysqld"
    wrapper.write_text(
        "#!/bin/sh\n"
        f'echo $$ > "{wrapper_pid}"\n'
        f'if [ ! -e "{failed_once}" ]; then\n'
        f'    touch "{failed_once}"\n'
        "    echo 'mysqld: the data directory is in use' >&2; exit 1\n"
        "fi\n"
        f'"{server.server_program}" </dev/null >/dev/null 2>&1 &\n'
        "exit 0\n")
    wrapper.chmod(0o755)
    workdir = scenario.scratch / "work"
    workdir.mkdir()
    (workdir / "MySqlSettings.txt").write_text(f"{wrapper}\r\n{server.admin_program}\r\n")
    app = scenario.start_korvander(workdir, server.socket)
    app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)

    app.click(START_SERVER)
    box = wait_until("a box about the failed start",
                     lambda: scenario.other_windows(app.window), 15)[0]
    accessibility.find(a11y, "label",
                       lambda t: t == f"The server program \u2068{wrapper}\u2069 ended with exit "
                       "status 1."
                       "\n\nmysqld: the data directory is in use",
                       "naming the program, its exit status and its last words")
    scenario.passed("one box names the server program and its exit status")
    scenario.screenshot("start-failed")
    scenario.desktop.press(box, "Return")
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "not running",
                                "saying the server is not running", 15)
    scenario.check(not scenario.other_windows(app.window), "the failure was told once")

    scenario.desktop.xdotool("mousemove", "0", "0")
    threads_before = threads_of(app.process.pid)
    app.click(START_SERVER)
    wait_until("the demo server to answer", server.answers, 60)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server is running", 15)
    # The wrapper's end has been handed to the window's thread once the wrapper is collected
    # and the thread that collected it is gone; help opening then shows it has been handled.
    pid = int(wrapper_pid.read_text())
    wait_until("the wrapper to be collected", lambda: not os.path.exists(f"/proc/{pid}"), 30)
    wait_until("the thread that collected it to end",
               lambda: threads_of(app.process.pid) <= threads_before, 30)
    others = app.open_help_once_idle(a11y)
    scenario.check(len(others) == 1,
                   "a wrapper that ended with 0 leaving the server running shows no box")
    app.close_help(a11y, others[0])
    scenario.check(not scenario.other_windows(app.window), "nor after help was closed")
    accessibility.find(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                       "still saying the server is running")
    scenario.passed("the server still counts as running")


if __name__ == "__main__":
    harness.run("start_fails", body)
