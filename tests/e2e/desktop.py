"""A private desktop for end-to-end tests: Xvfb, openbox and an accessibility bus.

Everything runs in this process's own session bus and X display, so tests can run side by
side and never touch the user's desktop. Each wait has a time-out with a message that says
what did not happen, and a program of the desktop that ends early is named with its log.
"""

import os
import select
import subprocess
import time
from pathlib import Path


class E2EError(Exception):
    """A step of an end-to-end test did not happen as it should."""


def wait_until(what, condition, timeout):
    """Polls condition until it returns something true; returns that or raises E2EError."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise E2EError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.1)


def read_line_from(fd, what, timeout):
    """Reads one line that a starting program writes to a pipe, within the time-out."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise E2EError(f"timed out after {timeout} s waiting for {what}")
        chunk = os.read(fd, 256)
        if not chunk:
            raise E2EError(f"{what}: the program ended without answering")
        data += chunk
    return data.decode().strip()


def still_running(process, name, log: Path):
    """Raises E2EError when a program of the desktop has ended, with what it wrote."""
    status = process.poll()
    if status is None:
        return True
    said = log.read_text(errors="replace").strip() if log.exists() else ""
    raise E2EError(f"{name} ended with status {status} before it was ready; its log, "
                   f"{log.name}:\n{said or '(empty)'}")


def run(argv, env=None, timeout=30, check=True):
    """Runs a helper program to its end and returns its standard output."""
    try:
        done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired as error:
        raise E2EError(f"{argv[0]} did not finish within {timeout} s") from error
    if check and done.returncode != 0:
        raise E2EError(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def stop(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def write_stacks(process, path: Path):
    """Where each thread of a program that still runs is, into path: a failure that is a hang
    says where it hangs. With gdb, the threads' stacks; without it, what each thread waits
    in, as the kernel tells it. False when the program has ended."""
    if process is None or process.poll() is not None:
        return False
    try:
        done = subprocess.run(["gdb", "-batch", "-nx", "-p", str(process.pid),
                               "-ex", "thread apply all bt"],
                              capture_output=True, text=True, timeout=60)
        path.write_text(done.stdout + done.stderr)
        return True
    except (OSError, subprocess.TimeoutExpired):
        pass
    lines = []
    for task in sorted(Path(f"/proc/{process.pid}/task").glob("*")):
        try:
            comm = (task / "comm").read_text().strip()
            wchan = (task / "wchan").read_text().strip()
            syscall = (task / "syscall").read_text().strip()
        except OSError:
            continue
        lines.append(f"{task.name} {comm}: waits in {wchan or '(running)'}; syscall {syscall}")
    path.write_text("\n".join(lines) + "\n")
    return True


class Desktop:
    """Xvfb with openbox and an accessibility bus; use it as a context manager."""

    def __init__(self, scratch: Path):
        self.scratch = scratch
        self.processes = []
        self.env = dict(os.environ)
        self.window_manager = None

    def __enter__(self):
        try:
            self._start_session_bus()
            self._start_xvfb()
            self._start_window_manager()
            self._start_accessibility_bus()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            stop(process)
        self.processes.clear()
        return False

    def _spawn(self, argv, log_name, pass_fds=()):
        with open(self.scratch / log_name, "wb") as log:
            try:
                process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL,
                                           stdout=log, stderr=subprocess.STDOUT,
                                           pass_fds=pass_fds, start_new_session=True)
            except FileNotFoundError as error:
                raise E2EError(f"{argv[0]} is not installed: run scripts/install-deps") \
                    from error
        self.processes.append(process)
        return process

    def _spawn_and_read(self, argv, log_name, what):
        """Starts a program that writes one line (an address, a number) to a given fd."""
        reader, writer = os.pipe()
        try:
            process = self._spawn([arg.replace("{fd}", str(writer)) for arg in argv], log_name,
                                  pass_fds=(writer,))
            os.close(writer)
            writer = -1
            try:
                return read_line_from(reader, what, 30)
            except E2EError:
                # A program that closed the pipe by ending is named with its log.
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    pass
                still_running(process, argv[0], self.scratch / log_name)
                raise
        finally:
            os.close(reader)
            if writer >= 0:
                os.close(writer)

    def _start_session_bus(self):
        address = self._spawn_and_read(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"],
            "dbus.log", "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        for name in ("XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
            folder = self.scratch / name.lower()
            folder.mkdir(mode=0o700)
            self.env[name] = str(folder)

    def _start_xvfb(self):
        # -noreset: by default the server resets when its last client leaves, and turns away
        # whoever connects meanwhile ("unable to open display"). Until openbox has connected,
        # the probes below come and go, so openbox itself could be turned away.
        number = self._spawn_and_read(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            "xvfb.log", "Xvfb to start")
        self.env["DISPLAY"] = f":{number}"

    def _start_window_manager(self):
        # The tests type through XTEST. The first key typed so switches the keyboard the X server
        # reports, which tells every client that the keyboard map changed; openbox then lets go
        # of its key bindings and takes them again, and a binding pressed meanwhile (Alt+F4,
        # the first key of some scenarios) goes to the window instead. Typed once before openbox
        # starts, it changes nothing later.
        self.xdotool("key", "shift")
        argv = ["openbox", "--sm-disable"]
        # The stock set-up, less the iconify animation, during which windows are half drawn.
        stock = Path("/etc/xdg/openbox/rc.xml")
        if stock.exists():
            config = self.scratch / "openbox-rc.xml"
            config.write_text(stock.read_text().replace(
                "<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>"))
            argv += ["--config-file", str(config)]
        openbox = self.window_manager = self._spawn(argv, "openbox.log")
        probe = ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]
        wait_until("openbox to manage the display",
                   lambda: still_running(openbox, "openbox", self.scratch / "openbox.log")
                   and "window id" in run(probe, self.env, check=False), 30)

    def _start_accessibility_bus(self):
        launcher = self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                               "at-spi.log")
        has_owner = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                     "string:org.a11y.Bus"]
        wait_until("the accessibility bus",
                   lambda: still_running(launcher, "at-spi-bus-launcher",
                                         self.scratch / "at-spi.log")
                   and "boolean true" in run(has_owner, self.env, check=False), 30)
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # pyatspi in this process must find the same buses.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR"):
            os.environ[name] = self.env[name]

    # --- the screen, as a user sees it ---

    def xdotool(self, *args, timeout=15, check=True):
        return run(["xdotool", *args], self.env, timeout=timeout, check=check)

    def visible_windows(self, name):
        """Ids of the mapped windows whose title is exactly name."""
        out = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$", check=False)
        return [int(line) for line in out.split()]

    def window_title(self, window):
        return self.xdotool("getwindowname", str(window)).strip()

    def geometry(self, window):
        """x, y, width, height of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in out.split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def click(self, window, x, y):
        """Activates the window and clicks at a point relative to it."""
        self.xdotool("windowactivate", "--sync", str(window))
        self.xdotool("mousemove", "--sync", "--window", str(window), str(x), str(y))
        self.xdotool("click", "1")

    def press(self, window, key):
        self.xdotool("windowactivate", "--sync", str(window))
        self.xdotool("key", key)

    def xprop(self, window, prop):
        return run(["xprop", "-id", str(window), prop], self.env, check=False)

    def restore(self, window):
        """Brings a minimised window back, as clicking its taskbar button would."""
        self.xdotool("windowmap", str(window))

    def is_iconic(self, window):
        return "Iconic" in self.xprop(window, "WM_STATE")

    def screenshot(self, path: Path):
        path.parent.mkdir(parents=True, exist_ok=True)
        run(["import", "-window", "root", str(path)], self.env, timeout=30)
        return path
