"""A server program that cannot lock its data says so on its error output and ends with 1:
the one box ends with that line, and a path typed meanwhile into an edit box is still there
after the report (it sets the status line alone). Korvander is started by a launcher that
ignores SIGCHLD, which must not hide the end of the server program."""

import signal

import harness
import accessibility
from desktop import wait_until
from korvander import START_SERVER, STATUS_PREFIX

ARIA = ("2026-12-15 20:00:01 0 [ERROR] mariadbd: Can't lock aria control file "
        "'/var/lib/mysql/aria_log_control' for exclusive use, error: 11. Will retry for 0 "
        "seconds")
TYPED = "/typed/by/hand/mysqld"


def body(scenario):
    started = scenario.scratch / "started"
    go = scenario.scratch / "go"
    wrapper = scenario.scratch / "mysqld"
    wrapper.write_text(
        "#!/bin/sh\n"
        "echo 'Starting the server'\n"
        f"touch '{started}'\n"
        f"while [ ! -e '{go}' ]; do sleep 0.05; done\n"
        f"echo \"{ARIA}\" >&2\n"
        "exit 1\n")
    wrapper.chmod(0o755)
    workdir = scenario.scratch / "work"
    workdir.mkdir()
    (workdir / "MySqlSettings.txt").write_text(f"{wrapper}\r\n/bin/false\r\n")
    app = scenario.start_korvander(workdir, str(scenario.scratch / "no-server.sock"),
                                   launcher=lambda: signal.signal(signal.SIGCHLD,
                                                                  signal.SIG_IGN))
    app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)

    app.click(START_SERVER)
    wait_until("the server program to start", started.exists, 15)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server is running", 15)
    edit = accessibility.find(a11y, "text", lambda t: t == str(wrapper), "the server path box")
    scenario.click_node(a11y, edit)
    scenario.desktop.xdotool("key", "--window", str(app.window), "ctrl+a")
    scenario.desktop.xdotool("type", "--window", str(app.window), TYPED)
    accessibility.find(a11y, "text", lambda t: t == TYPED, "the typed path")
    go.touch()

    box = wait_until("a box about the failed start",
                     lambda: scenario.other_windows(app.window), 15)[0]
    accessibility.find(a11y, "label",
                       lambda t: t == f"The server program \u2068{wrapper}\u2069 ended with exit "
                       "status 1."
                       f"\n\nStarting the server\n{ARIA}",
                       "ending with the line the server program wrote")
    scenario.passed("the box ends with the server program's own words")
    scenario.screenshot("start-failed-why")
    scenario.desktop.press(box, "Return")
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "not running",
                                "saying the server is not running", 15)
    accessibility.find(a11y, "text", lambda t: t == TYPED, "the typed path, still there")
    scenario.passed("the typed path is kept after the report")
    output = scenario.scratch / "xdg_state_home" / "korvander" / "server-output.log"
    scenario.check(ARIA in output.read_text(), f"{output} holds what the program wrote")


if __name__ == "__main__":
    harness.run("start_fails_why", body)
