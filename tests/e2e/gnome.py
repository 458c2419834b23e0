"""GNOME's session manager (Debian's gnome-session-bin) on the test desktop's session bus,
headless: a private system bus, an in-memory settings backend and a session of one dummy
component, in the scratch folder. Read and driven over D-Bus as GNOME's shell would."""

import os
import signal
import subprocess
from pathlib import Path

import pyatspi
from gi.repository import Gio, GLib

import accessibility
from desktop import E2EError, read_line_from, stop, wait_until

GNOME_SESSION = "/usr/libexec/gnome-session-binary"
SERVICE = "org.gnome.SessionManager"
MANAGER_PATH = "/org/gnome/SessionManager"
SESSION_NAME = "korvander-test"
APP_ID = "io.github.korvander.Korvander"
# How long a call to the session's programs may wait for its answer. A shell that starts on two
# busy processors answers its first calls seconds late, not never; the scenario's own time limit
# still ends a call that is never answered.
ANSWER_MS = 60000

SESSION_FILE = """[GNOME Session]
Name=Korvander test
RequiredComponents={components}
"""
# The one required component: something that stays, as a desktop's shell would.
DUMMY_ENTRY = """[Desktop Entry]
Type=Application
Name=Dummy component
Exec=sleep infinity
X-GNOME-AutoRestart=false
"""
# GNOME's shell, headless, for its end-session dialog: started before the rest, as a desktop's
# display server is.
SHELL_ENTRY = """[Desktop Entry]
Type=Application
Name=GNOME Shell
Exec=gnome-shell --headless --wayland --no-x11 --virtual-monitor 1024x768
X-GNOME-Autostart-Phase=DisplayServer
X-GNOME-AutoRestart=false
"""
# What the shell's dialog shows for Korvander's app id, as the installed entry gives it.
KORVANDER_ENTRY = """[Desktop Entry]
Type=Application
Name=Korvander
Exec={program}
"""
KEY_ESCAPE = 0xff1b
KEY_RETURN = 0xff0d
KEY_TAB = 0xff09


def shell_nodes(shell):
    """Every accessible object that the shell shows, to any depth: its dialogs sit deep in the
    stage, and one that closed may stay in the tree, hidden.
    An object that goes while it is read (the shell replaces its actors as it animates) is left
    out, as a screen reader would read it again on the next change."""
    found = []
    pending = [shell]
    while pending:
        parent = pending.pop()
        try:
            children = [parent.getChildAtIndex(index) for index in range(parent.childCount)]
        except GLib.Error:
            continue
        for child in children:
            try:
                if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                node = accessibility.Node(child)
            except GLib.Error:
                continue
            found.append(node)
            pending.append(child)
    return found


class GnomeSession:
    """gnome-session, started in `folder` on the desktop's session bus; its logs stay there."""

    def __init__(self, folder: Path, desktop, shell_for=None):
        """shell_for: the Korvander program, whose desktop entry the shell then reads."""
        if not Path(GNOME_SESSION).exists():
            raise E2EError(f"{GNOME_SESSION} is missing: run scripts/install-deps")
        self.folder = folder
        data = folder / "gnome-data"
        (data / "gnome-session" / "sessions").mkdir(parents=True)
        applications = data / "applications"
        applications.mkdir()
        components = ["korvander-test-dummy"]
        (applications / "korvander-test-dummy.desktop").write_text(DUMMY_ENTRY)
        if shell_for:
            components.insert(0, "korvander-test-shell")
            (applications / "korvander-test-shell.desktop").write_text(SHELL_ENTRY)
            # GLib takes an entry whose program is missing for no entry at all.
            (applications / f"{APP_ID}.desktop").write_text(
                KORVANDER_ENTRY.format(program=shell_for))
        (data / "gnome-session" / "sessions" / f"{SESSION_NAME}.session").write_text(
            SESSION_FILE.format(components="".join(f"{c};" for c in components)))
        autostart = folder / "gnome-autostart"
        autostart.mkdir()
        self.system_bus_log = open(folder / "system-bus.log", "wb")
        reader, writer = os.pipe()
        self.system_bus = subprocess.Popen(
            ["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
             "--nopidfile", f"--address=unix:path={folder}/system-bus",
             f"--print-address={writer}"],
            stdin=subprocess.DEVNULL, stdout=self.system_bus_log, stderr=subprocess.STDOUT,
            pass_fds=(writer,), start_new_session=True)
        os.close(writer)
        try:
            system_address = read_line_from(reader, "the private system bus", 30)
        finally:
            os.close(reader)
        # The shell joins the accessibility bus, where its dialog is read.
        env = dict(desktop.env, DBUS_SYSTEM_BUS_ADDRESS=system_address,
                   GSETTINGS_BACKEND="memory", XDG_DATA_DIRS=f"{data}:/usr/share",
                   GNOME_ACCESSIBILITY="1")
        self.log = open(folder / "gnome-session.log", "wb")
        self.process = subprocess.Popen(
            [GNOME_SESSION, "--builtin", f"--session={SESSION_NAME}",
             "--disable-acceleration-check", f"--autostart={autostart}", "--debug"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        wait_until("gnome-session to run its session", self._running, 30)
        # Its components outlive it; they are ended with it.
        self.components = self._children()
        self.keyboard = self._remote_keyboard() if shell_for else None

    def _call(self, path, interface, method, args=None, reply="()", timeout=ANSWER_MS):
        result = self.bus.call_sync(SERVICE, path, interface, method, args,
                                    GLib.VariantType(reply), Gio.DBusCallFlags.NONE, timeout,
                                    None)
        return result.unpack()

    def _running(self):
        if self.process.poll() is not None:
            raise E2EError(f"gnome-session ended ({self.process.returncode}); its log:\n"
                           f"{self.log_text()}")
        try:
            return self._call(MANAGER_PATH, SERVICE, "IsSessionRunning", reply="(b)")[0]
        except GLib.Error:
            return False

    def _remote_keyboard(self):
        """A session of Mutter's remote desktop, through which keys reach the shell."""
        def call(path, interface, method, reply="()"):
            return self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method,
                                      None, GLib.VariantType(reply), Gio.DBusCallFlags.NONE,
                                      ANSWER_MS, None).unpack()

        def offered():
            return self.bus.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", GLib.Variant("(s)", ("org.gnome.Mutter.RemoteDesktop",)),
                GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, ANSWER_MS, None).unpack()[0]

        wait_until("the shell's remote desktop", offered, 30)
        path = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                    "CreateSession", "(o)")[0]
        call(path, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
        return path

    def press(self, keysym):
        """A key pressed and let go, as on the keyboard of the shell's seat."""
        for pressed in (True, False):
            self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", self.keyboard,
                               "org.gnome.Mutter.RemoteDesktop.Session",
                               "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)),
                               None, Gio.DBusCallFlags.NONE, ANSWER_MS, None)

    def press_button(self, shell, label):
        """Presses a button of the shell's dialog as a user at the keyboard would: Tab until it
        has the focus (the dialog gives it to Cancel first), then Return."""
        def focused():
            return next((node for node in shell_nodes(shell) if node.role == "push button"
                         and node.accessible.getState().contains(pyatspi.STATE_FOCUSED)), None)

        for _ in range(4):
            button = wait_until("a button of the shell's dialog to have the focus", focused, 15)
            if button.says() == label:
                self.press(KEY_RETURN)
                return
            self.press(KEY_TAB)
            wait_until("the focus to move", lambda: focused() is not None
                       and focused().says() != button.says(), 15)
        raise E2EError(f"Tab never reached the shell's button {label!r}")

    def session_running(self):
        return self._call(MANAGER_PATH, SERVICE, "IsSessionRunning", reply="(b)")[0]

    def _children(self):
        """Process id and environment of each program gnome-session started."""
        found = []
        for child in Path("/proc").iterdir():
            try:
                stat = (child / "stat").read_text().rsplit(")", 1)[1].split()
                if int(stat[1]) == self.process.pid:
                    found.append((int(child.name), (child / "environ").read_bytes()))
            except (OSError, ValueError, IndexError):
                continue
        return found

    def session_manager_address(self):
        """The XSMP address gnome-session gives the programs of its session."""
        for _pid, environment in self.components:
            for entry in environment.split(b"\0"):
                if entry.startswith(b"SESSION_MANAGER="):
                    return entry.split(b"=", 1)[1].decode()
        raise E2EError("no program of gnome-session's session was given SESSION_MANAGER")

    def clients(self):
        """(app id, process id, over XSMP) of every client. GNOME exports the private interface
        only for a client on D-Bus, and knows an XSMP client's process only when it says."""
        found = []
        for path in self._call(MANAGER_PATH, SERVICE, "GetClients", reply="(ao)")[0]:
            interface = f"{SERVICE}.Client"
            xml = self._call(path, "org.freedesktop.DBus.Introspectable", "Introspect",
                             reply="(s)")[0]
            found.append((self._call(path, interface, "GetAppId", reply="(s)")[0],
                          self._call(path, interface, "GetUnixProcessId", reply="(u)")[0],
                          f"{SERVICE}.ClientPrivate" not in xml))
        return found

    def inhibitors(self):
        """(app id, reason) of every inhibitor: a client that refused the end of the session."""
        found = []
        for path in self._call(MANAGER_PATH, SERVICE, "GetInhibitors", reply="(ao)")[0]:
            interface = f"{SERVICE}.Inhibitor"
            found.append((self._call(path, interface, "GetAppId", reply="(s)")[0],
                          self._call(path, interface, "GetReason", reply="(s)")[0]))
        return found

    def log_out(self, env):
        """What the user's menu does: a log-out without GNOME's own confirmation."""
        done = subprocess.run(["gnome-session-quit", "--logout", "--no-prompt"], env=env,
                              capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            raise E2EError(f"gnome-session-quit failed ({done.returncode}): {done.stderr}")

    def end(self):
        """SIGTERM, as when the desktop goes: the end is forced, without a dialog."""
        self.process.send_signal(signal.SIGTERM)

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired as error:
            raise E2EError(f"gnome-session did not end within {timeout} s") from error

    def log_text(self):
        self.log.flush()
        return (self.folder / "gnome-session.log").read_text(errors="replace")

    def stop(self):
        stop(self.process)
        for pid, _environment in self.components:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        stop(self.system_bus)
        self.log.close()
        self.system_bus_log.close()
