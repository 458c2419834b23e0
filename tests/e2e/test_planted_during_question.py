"""Stop Server with an administration program that is missing, in a folder that every user may
write (mode 1777): while the stop's question is open, another user plants a program there. The
stop checks again once it is answered: nothing runs, one box says why and names the program,
and the status line, measured again, still says the server runs. Needs root, to plant as
nobody."""

import accessibility
import harness
from desktop import wait_until
from korvander import CONFIRM_STOP, STATUS_PREFIX, STOP_SERVER
from planted import plant, shared_folder


def body(scenario):
    shared = shared_folder(scenario)
    marker = shared / "planted-ran"
    planted = shared / "mysqladmin"
    server = scenario.demo_server()
    server.start_outside()
    workdir = scenario.scratch / "work"
    workdir.mkdir()
    (workdir / "MySqlSettings.txt").write_text(f"{server.server_program}\r\n{planted}\r\n")
    app = scenario.start_korvander(workdir, server.socket)
    app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "saying the server runs", 15)

    app.click(STOP_SERVER)
    box = wait_until("the stop's question", lambda: scenario.other_windows(app.window), 15)[0]
    accessibility.find(a11y, "label", lambda t: t == CONFIRM_STOP, "asking to stop the server")
    plant(planted, f'touch {marker}\nexec {server.admin_program} "$@"\n')
    scenario.passed("nobody planted the program while the question was open")
    scenario.desktop.press(box, "Return")

    refusal = (f"The administration program \u2068{planted}\u2069 was not run: it belongs to "
               "another user, in a folder that every user may write.")
    box = wait_until("a box about the planted program",
                     lambda: scenario.other_windows(app.window), 15)[0]
    accessibility.find(a11y, "label", lambda t: t == refusal, "naming the program and why")
    scenario.screenshot("planted-refused")
    scenario.desktop.press(box, "Return")
    wait_until("the box to close", lambda: not scenario.other_windows(app.window), 15)
    accessibility.wait_for_text(a11y, "label", lambda t: t == STATUS_PREFIX + "running",
                                "still saying the server runs", 15)
    help_windows = app.open_help_once_idle(a11y)
    scenario.check(len(help_windows) == 1, "the refusal was the stop's one box after the question")
    app.close_help(a11y, help_windows[0])
    scenario.check(not marker.exists(), "the planted program did not run")
    scenario.check(server.answers(), "the server still runs")

    # At exit the stop is refused again before its question, with the same box.
    scenario.desktop.press(app.window, "Escape")
    box = wait_until("the exit's refusal", lambda: scenario.other_windows(app.window), 15)[0]
    accessibility.find(a11y, "label", lambda t: t == refusal, "refusing it at exit too")
    scenario.desktop.press(box, "Return")
    scenario.check(app.wait_exit(30) == 0, "Korvander ended with 0")
    scenario.check(not marker.exists(), "the planted program never ran")


if __name__ == "__main__":
    harness.run("planted_during_question", body)
