"""The end of a desktop session, as the end-to-end tests play it: a test session manager that
Korvander joins through SESSION_MANAGER, and the programs Korvander is given to run, which
record each run."""

import os
import subprocess
import threading
from pathlib import Path

import pyatspi
from gi.repository import GLib

import accessibility
from desktop import E2EError, stop, wait_until
from korvander import CONFIRM_STOP

SESSION_MANAGER_VARIABLE = "KV_TEST_SESSION_MANAGER"


class SessionManager:
    """Listens on a socket in the scratch folder and tells the desktop's programs where."""

    def __init__(self, folder: Path, desktop):
        program = os.environ.get(SESSION_MANAGER_VARIABLE)
        if not program or not Path(program).exists():
            raise E2EError(f"{SESSION_MANAGER_VARIABLE} names no built session manager")
        self.log = open(folder / "session-manager.log", "wb")
        self.process = subprocess.Popen([program, str(folder / "sm")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log,
                                        start_new_session=True)
        self.events = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        listening = wait_until("the session manager to listen",
                               lambda: self.find("listening "), 15)
        desktop.env["SESSION_MANAGER"] = listening.split(" ", 1)[1]
        # No authentication data: the manager lets a client in without it.
        desktop.env["ICEAUTHORITY"] = str(folder / "no-iceauthority")

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode(errors="replace").strip()
            print(f"  session manager: {line}")
            with self.lock:
                self.events.append(line)

    def seen(self):
        with self.lock:
            return list(self.events)

    def find(self, prefix):
        return next((event for event in self.seen() if event.startswith(prefix)), None)

    def count(self, prefix):
        return sum(1 for event in self.seen() if event.startswith(prefix))

    def wait_for(self, prefix, timeout=30):
        return wait_until(f"the session manager to record {prefix!r}",
                          lambda: self.find(prefix), timeout)

    def since(self, mark):
        """The events after the first `mark` of them."""
        return self.seen()[mark:]

    def logout(self, interact=True):
        """SaveYourself with shutdown, save type both and any interaction: a desktop's
        log-out; without interaction, a forced one."""
        self.process.stdin.write(b"logout\n" if interact else b"logout-silent\n")
        self.process.stdin.flush()
        self.wait_for("save-yourself-sent clients=1")

    def sync(self):
        """Returns once the manager has read everything its clients wrote before the call."""
        before = self.count("synced")
        self.process.stdin.write(b"sync\n")
        self.process.stdin.flush()
        wait_until("the session manager to read its clients",
                   lambda: self.count("synced") > before, 30)

    def checkpoint(self):
        """SaveYourself without shutdown, save type both and any interaction: a save while the
        session goes on."""
        self.process.stdin.write(b"checkpoint\n")
        self.process.stdin.flush()
        self.wait_for("save-yourself-sent clients=1")

    def stop(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        stop(self.process)
        self.log.close()


def admin_wrapper(folder: Path, demo_admin: str, body: str) -> tuple[str, Path]:
    """An administration program that records each run's arguments, then runs `body` (shell:
    "$admin" is the demo's mysqladmin, "$@" the arguments Korvander gave)."""
    runs = folder / "admin-runs.log"
    program = folder / "admin"
    program.write_text("#!/bin/bash\n"
                       f"printf '%s\\n' \"$*\" >> '{runs}'\n"
                       f"admin='{demo_admin}'\n"
                       f"{body}\n")
    program.chmod(0o755)
    return str(program), runs


def admin_runs(runs: Path):
    return runs.read_text().splitlines() if runs.exists() else []


def start_korvander(scenario, admin_body='exec "$admin" "$@"', running=True):
    """A demo server (running, unless told otherwise) and Korvander started on the scenario's
    desktop, given an administration program that records its runs. Returns the program and
    the administration program's run log."""
    server = scenario.demo_server()
    if running:
        server.start_outside()
    workdir = scenario.scratch / "work"
    workdir.mkdir()
    admin, runs = admin_wrapper(scenario.scratch, server.admin_program, admin_body)
    (workdir / "MySqlSettings.txt").write_text(f"{server.server_program}\n{admin}\n")
    return scenario.start_korvander(workdir, server.socket), runs


def start_with_server(scenario, admin_body='exec "$admin" "$@"', running=True):
    """A demo server (running, unless told otherwise), a session manager, and Korvander joined
    to it. Returns the session manager, the program, its window and the administration
    program's run log."""
    manager = SessionManager(scenario.scratch, scenario.desktop)
    scenario.session_manager = manager
    app, runs = start_korvander(scenario, admin_body, running)
    window = app.wait_for_window(30)
    manager.wait_for("registered ")
    scenario.passed("Korvander joined the session manager")
    return manager, app, window, runs


def wait_for_box(scenario, window, what, timeout=20):
    return wait_until(what, lambda: scenario.other_windows(window), timeout)[0]


def answered_meanwhile(manager, mark, a11y):
    """What Korvander answered the session manager after `mark`, once it has surely handled
    every request sent before the call (without the manager's own notes): its window's thread
    answers two calls over the accessibility bus, one after the other, so the second comes
    after everything that was waiting at the first; then the manager reads all that Korvander
    wrote."""
    for _ in range(2):
        a11y.getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    manager.sync()
    return [event for event in manager.since(mark)
            if not event.startswith("save-yourself-sent") and event != "synced"]


def wait_for_node(a11y, role, predicate, what, timeout=30):
    """The first object of the role whose spoken text satisfies predicate, read again when an
    object goes while it is read (a window closing, a tree refilled), as a screen reader reads
    again on the next change."""
    def look():
        try:
            return next((node for node in accessibility.nodes(a11y)
                         if node.role == role and predicate(node.says())), None)
        except GLib.Error:
            return None

    return wait_until(f"a {role} {what}", look, timeout)


def wait_for_command(a11y, what):
    """Waits until a long command has visibly begun: its band says how to leave it."""
    accessibility.wait_for_text(a11y, "label", lambda text: "Press Esc to stop" in text,
                                f"the band of {what}", 20)


def wait_for_confirmation(scenario, a11y, window):
    box = wait_for_box(scenario, window, "the confirmation box")
    accessibility.find(a11y, "label", lambda text: text == CONFIRM_STOP, "asking to confirm")
    return box
