"""Korvander shown natively on Wayland (weston, Qt's wayland plugin, which speaks no XSMP)
under an XSMP session manager, as under Plasma: it joins the manager with a connection of its
own. A log-out asks the usual question in Korvander's window; Cancel cancels the shutdown and
keeps Korvander and the server; a checkpoint asks nothing; the next log-out asks again, and
OK stops the server and ends Korvander with status 0."""

import accessibility
import harness
from korvander import CONFIRM_STOP, STATUS_PREFIX
from session import SessionManager, admin_runs, start_korvander
from wayland import Weston, dialogs, press

CANCELLED = ["interact-request normal", "interact-sent", "interact-done cancel-shutdown=1",
             "shutdown-cancelled-sent", "save-yourself-done success=0",
             "shutdown-cancelled-complete"]


def question(a11y):
    accessibility.find(a11y, "label", lambda text: text == CONFIRM_STOP, "asking to confirm",
                       20)


def body(scenario):
    Weston(scenario.scratch, scenario.desktop)
    manager = SessionManager(scenario.scratch, scenario.desktop)
    scenario.session_manager = manager
    app, runs = start_korvander(scenario)
    server = scenario.server
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label", lambda text: text == STATUS_PREFIX + "running",
                                "saying the server is running", 15)
    manager.wait_for("registered ")
    scenario.passed("Korvander on Wayland joined the XSMP session manager itself")

    mark = len(manager.seen())
    manager.logout()
    question(a11y)
    scenario.passed("the log-out asks in Korvander's window")
    press(a11y, "Cancel", "to cancel")
    manager.wait_for("shutdown-cancelled-complete")
    got = [e.split(" ")[0] if e.startswith("shutdown-cancelled-sent") else e
           for e in manager.since(mark)[1:]]
    scenario.check(got == CANCELLED, f"Cancel asks the manager to cancel the shutdown: {got}")
    scenario.check(app.process.poll() is None and server.answers(),
                   "Korvander and the server go on")

    mark = len(manager.seen())
    manager.checkpoint()
    manager.wait_for("checkpoint-complete")
    got = [e for e in manager.since(mark) if not e.startswith("save-yourself-sent")]
    scenario.check(got == ["save-yourself-done success=1", "checkpoint-complete"],
                   f"the checkpoint is answered without asking: {got}")

    mark = len(manager.seen())
    manager.logout()
    question(a11y)
    windows = dialogs(a11y)
    scenario.check(len(windows) == 2, f"one question, none left by the checkpoint: {windows}")
    press(a11y, "OK", "to agree")
    scenario.check(app.wait_exit(60) == 0, "OK lets Korvander end with status 0")
    manager.sync()  # what Korvander wrote before it ended is read
    scenario.check("save-yourself-done success=1" in manager.since(mark),
                   f"the save is reported done: {manager.since(mark)}")
    scenario.check(admin_runs(runs) == ["-u root shutdown"],
                   f"the administration program ran once: {admin_runs(runs)}")
    scenario.check(not server.answers(), "the server was shut down")


if __name__ == "__main__":
    harness.run("session_wayland", body)
