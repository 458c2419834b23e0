"""The real Korvander binary and a demo server, as the end-to-end tests drive them."""

import os
import signal
import subprocess
import time
from pathlib import Path

from desktop import E2EError, run, stop, wait_until, write_stacks

# The dialog template's size and the controls' rectangles, in dialog units.
DIALOG_SIZE = (462, 301)
START_SERVER = ("Start Server", (7, 277, 71, 17))
STOP_SERVER = ("Stop Server", (101, 277, 71, 17))
SHOW_INFO = ("Show Info", (195, 277, 71, 17))
MINIMIZE_DIALOG = ("Minimize Dialog", (289, 277, 71, 17))
CLOSE_DIALOG = ("Close Dialog", (383, 277, 71, 17))

STATUS_PREFIX = "The MySql Server is "
CONFIRM_STOP = "Press OK to shutdown the MySQL server."
HELP_TEXT = "Help text"  # the accessible name of the help window's text


class DemoServer:
    """A server made by scripts/demo-setup in a folder of the test's own."""

    def __init__(self, demo_setup: Path, folder: Path):
        self.folder = folder
        run([str(demo_setup), str(folder)], timeout=120)
        self.server_program = str(folder / "bin" / "mysqld")
        self.admin_program = str(folder / "bin" / "mysqladmin")
        self.socket = str(folder / "sock")

    def start_outside(self):
        """Starts the server as Korvander would, but without it, and waits until it answers."""
        subprocess.Popen([self.server_program], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
        wait_until("the demo server to answer", self.answers, 60)

    def answers(self):
        done = subprocess.run([self.admin_program, "-u", "root", "ping"],
                              capture_output=True, timeout=30)
        return done.returncode == 0

    def pid(self):
        try:
            pid = int((self.folder / "mariadbd.pid").read_text().strip())
        except (OSError, ValueError):
            return None
        try:
            state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None
        return None if state == "Z" else pid

    def running(self):
        return self.pid() is not None

    def starts(self):
        log = self.folder / "starts.log"
        return log.read_text().splitlines() if log.exists() else []

    def stop(self):
        """Ends the server however it was started; for clean-up."""
        pid = self.pid()
        if pid is None:
            return
        os.kill(pid, signal.SIGTERM)
        try:
            wait_until("the demo server to stop", lambda: not self.running(), 30)
        except E2EError:
            os.kill(pid, signal.SIGKILL)


def help_shown(a11y):
    import accessibility  # only the tests that look through the bus need it

    return any(node.name == HELP_TEXT for node in accessibility.nodes(a11y))


class Korvander:
    """The program in a working folder of its own, on the test's desktop."""

    def __init__(self, binary: Path, workdir: Path, desktop, socket: str, launcher=None):
        self.desktop = desktop
        self.log = workdir.parent / "korvander.log"
        env = dict(desktop.env, MYSQL_UNIX_PORT=socket)
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen([str(binary)], cwd=workdir, env=env,
                                            stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT, start_new_session=True,
                                            preexec_fn=launcher)
        self.window = None

    def wait_for_window(self, timeout):
        def shown():
            if self.process.poll() is not None:
                raise E2EError(f"Korvander ended ({self.process.returncode}) before its "
                               f"window appeared; its output:\n{self.output()}")
            windows = self.desktop.visible_windows("Korvander")
            return windows[0] if windows else None

        self.window = wait_until("the Korvander window", shown, timeout)
        return self.window

    def point(self, rect):
        """The centre of a rectangle in dialog units, in pixels inside the window."""
        _, _, width, height = self.desktop.geometry(self.window)
        x, y, w, h = rect
        return (round((x + w / 2) * width / DIALOG_SIZE[0]),
                round((y + h / 2) * height / DIALOG_SIZE[1]))

    def click(self, control):
        _, rect = control
        self.desktop.click(self.window, *self.point(rect))

    def open_help_once_idle(self, a11y, timeout=15):
        """Presses F1 until help opens. A press during a command is dropped, and keys are
        handled in order: help opening shows that any command has ended and that every event
        before the press has been handled, the sentinel after which "nothing else happened"
        can be checked. Returns the program's other windows: the help, and any box."""
        deadline = time.monotonic() + timeout
        while True:
            self.desktop.press(self.window, "F1")
            try:
                wait_until("help to open", lambda: help_shown(a11y), 1)
                return [w for w in self.desktop.visible_windows("Korvander") if w != self.window]
            except E2EError:
                if time.monotonic() >= deadline:
                    raise E2EError(f"help did not open within {timeout} s of pressing F1") \
                        from None

    def close_help(self, a11y, help_window):
        self.desktop.press(help_window, "Escape")
        wait_until("help to close", lambda: not help_shown(a11y), 10)

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired as error:
            raise E2EError(f"Korvander did not end within {timeout} s") from error

    def output(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def write_stacks(self, path: Path):
        return write_stacks(self.process, path)

    def stop(self):
        stop(self.process)
