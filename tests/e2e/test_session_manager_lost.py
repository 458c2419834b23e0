"""The session manager goes away (it crashed, or the desktop restarted it) while Korvander
runs: Korvander goes on without it, its window still answers, and it ends as usual."""

import harness
import accessibility
from desktop import wait_until
from session import start_with_server
from korvander import STATUS_PREFIX


def body(scenario):
    manager, app, window, _ = start_with_server(scenario, running=False)
    a11y = accessibility.application("Korvander", 30)
    manager.process.kill()
    manager.process.wait(10)
    wait_until("Korvander to notice", lambda: "session manager was lost" in app.output()
               or app.process.poll() is not None, 30)
    scenario.check(app.process.poll() is None, "Korvander keeps running without it")
    scenario.check("session manager was lost" in app.output(), "it says why, on its output")
    accessibility.wait_for_text(a11y, "label",
                                lambda text: text == STATUS_PREFIX + "not running",
                                "still answering", 10)
    scenario.desktop.press(window, "Escape")
    scenario.check(app.wait_exit(30) == 0, "Escape ends it with status 0")


if __name__ == "__main__":
    harness.run("session_manager_lost", body)
