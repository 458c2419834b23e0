"""What every end-to-end scenario shares: arguments, a scratch folder, the desktop, the demo
server, the program, screenshots, and clean-up and diagnostics however the scenario ends."""

import argparse
import os
import shutil
import signal
import stat
import sys
import tempfile
import time
import traceback
from pathlib import Path

from desktop import Desktop, E2EError, run as run_program, wait_until, write_stacks
from korvander import START_SERVER, STATUS_PREFIX, DemoServer, Korvander

# No scenario may take longer; CTest's own time-out is the last resort.
SCENARIO_SECONDS = 100
# What a failed scenario keeps of its scratch folder: every file up to this size (the logs of
# the desktop, the program and the server); a server's data folder is only listed.
KEPT_BYTES = 1 << 20


class Scenario:
    def __init__(self, name, args, scratch, desktop):
        self.name = name
        self.args = args
        self.scratch = scratch
        self.desktop = desktop
        self.server = None
        self.app = None
        self.session_manager = None
        self.shots = 0

    def demo_server(self):
        self.server = DemoServer(self.args.demo_setup, self.scratch / "demo")
        return self.server

    def start_korvander(self, workdir: Path, socket: str, launcher=None):
        """launcher: run in the child before Korvander, as a desktop's launcher would."""
        self.app = Korvander(self.args.korvander, workdir, self.desktop, socket, launcher)
        return self.app

    def korvander_running_the_demo_server(self, admin_program=None):
        """The demo server (the one made already, if any) started with Korvander's Start
        Server, from a working folder whose settings name the demo's server program and
        admin_program (by default the demo's); the status line says so. Returns the server,
        the program and its accessibility tree."""
        import accessibility  # the scenarios that never read the bus do without pyatspi

        server = self.server or self.demo_server()
        workdir = self.scratch / "work"
        workdir.mkdir()
        (workdir / "MySqlSettings.txt").write_text(
            f"{server.server_program}\r\n{admin_program or server.admin_program}\r\n")
        app = self.start_korvander(workdir, server.socket)
        app.wait_for_window(30)
        a11y = accessibility.application("Korvander", 30)
        app.click(START_SERVER)
        wait_until("the demo server to answer", server.answers, 60)
        accessibility.wait_for_text(a11y, "label", lambda text: text == STATUS_PREFIX + "running",
                                    "saying the server is running", 15)
        return server, app, a11y

    def screenshot(self, label):
        self.shots += 1
        path = self.args.artifacts / f"{self.name}-{self.shots:02d}-{label}.png"
        self.desktop.screenshot(path)
        print(f"  screenshot {path}")

    def brightness(self, window, label):
        """The window's mean grey level as it is on the screen, 0 for black and 1 for white,
        from a screenshot of it kept with the artifacts."""
        path = self.args.artifacts / f"{self.name}-{label}.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        run_program(["import", "-window", str(window), str(path)], self.desktop.env, timeout=30)
        mean = float(run_program(["convert", str(path), "-colorspace", "Gray",
                                  "-format", "%[fx:mean]", "info:"]))
        print(f"  window {label}: mean grey {mean:.3f} ({path})")
        return mean

    def other_windows(self, window):
        """The program's visible windows besides `window`: its message boxes and its help."""
        return [w for w in self.desktop.visible_windows("Korvander") if w != window]

    def open_row(self, a11y, node, key):
        """Selects the tree row `node` with a click, then presses key on it: Right opens one
        level, 'asterisk' everything under it. Only what is opened is shown to the bus."""
        self.click_node(a11y, node)
        self.desktop.press(self.app.window, key)

    def click_node(self, a11y, node):
        """Clicks the middle of an accessible object of the program's window."""
        import accessibility

        dialog = accessibility.find(a11y, "dialog", lambda text: text == "Korvander",
                                    "'Korvander'")
        dx, dy, _, _ = dialog.extents()
        x, y, w, h = node.extents()
        self.desktop.click(self.app.window, x - dx + w // 2, y - dy + h // 2)

    def check(self, condition, message):
        if not condition:
            raise E2EError(message)
        self.passed(message)

    def passed(self, message):
        """Reports a step whose own waits and look-ups have done the checking."""
        print(f"  ok: {message}")

    def clean_up(self):
        if self.session_manager:
            self.session_manager.stop()
        if self.app:
            self.app.stop()
        if self.server:
            self.server.stop()


def keep_scratch(scratch: Path, kept: Path):
    """Copies the small files of a failed scenario's scratch folder into kept, and lists
    what was left out (sockets, big files, a server's data folder) in left-out.txt."""
    left_out = []
    for folder, subfolders, files in os.walk(scratch):
        here = Path(folder)
        if "aria_log_control" in files:  # a MariaDB data folder
            left_out.append(f"{here.relative_to(scratch)}/ (a server's data folder)")
            subfolders.clear()
            continue
        for name in files:
            path = here / name
            try:
                info = path.lstat()
            except OSError:
                continue
            relative = path.relative_to(scratch)
            if not stat.S_ISREG(info.st_mode) or info.st_size > KEPT_BYTES:
                left_out.append(f"{relative} ({info.st_size} bytes)")
                continue
            (kept / relative).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(path, kept / relative)
    kept.mkdir(parents=True, exist_ok=True)
    (kept / "left-out.txt").write_text("".join(f"{line}\n" for line in left_out))


def on_alarm(*_):
    raise E2EError(f"the scenario took longer than {SCENARIO_SECONDS} s")


def run(name, body):
    """Runs body(scenario) and exits with 0 when it passed, 1 when not."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--korvander", type=Path, required=True)
    parser.add_argument("--demo-setup", type=Path, required=True)
    parser.add_argument("--artifacts", type=Path, required=True)
    parser.add_argument("--logs", type=Path, required=True,
                        help="where a failed scenario keeps its scratch logs and screenshot")
    args = parser.parse_args()
    if not args.korvander.exists():
        sys.exit(f"{name}: {args.korvander} is not built")

    # A short folder: the server's socket lives in it. The pid tells leftovers of dead runs.
    scratch = Path(tempfile.mkdtemp(prefix=f"korvander-e2e.{os.getpid()}.", dir="/tmp"))
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(SCENARIO_SECONDS)
    # One folder per failure, so that a repeated run keeps each of them.
    kept = args.logs / f"{name}.{time.strftime('%Y%m%d-%H%M%S')}.{os.getpid()}"
    scenario = None
    passed = False
    try:
        with Desktop(scratch) as desktop:
            scenario = Scenario(name, args, scratch, desktop)
            try:
                body(scenario)
                passed = True
            except Exception:
                traceback.print_exc()
                shot = kept / "failure.png"
                try:
                    desktop.screenshot(shot)
                    print(f"screenshot at failure: {shot}")
                except E2EError as error:
                    print(f"no screenshot at failure: {error}")
                # A window that never came, or never went, may be either program's.
                kept.mkdir(parents=True, exist_ok=True)
                if write_stacks(desktop.window_manager, kept / "openbox-stacks.txt"):
                    print(f"openbox's threads: {kept / 'openbox-stacks.txt'}")
                if scenario.app:
                    print("Korvander's output:\n" + scenario.app.output())
                    if scenario.app.write_stacks(kept / "korvander-stacks.txt"):
                        print(f"Korvander still ran: its threads: {kept / 'korvander-stacks.txt'}")
            finally:
                scenario.clean_up()
    except Exception:  # the desktop did not start, or the clean-up failed
        traceback.print_exc()
    finally:
        signal.alarm(0)
        if not passed:
            keep_scratch(scratch, kept)
            print(f"{name}: the scratch folder's logs are kept in {kept}")
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{name}: {'passed' if passed else 'FAILED'}")
    sys.exit(0 if passed else 1)
