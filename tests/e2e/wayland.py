"""A Wayland desktop for end-to-end tests: weston's headless backend beside the test display,
in the desktop's runtime folder, and Korvander shown on it natively (Qt's wayland plugin).
xdotool cannot reach a Wayland window, so the window is read and pressed through the
accessibility bus, as a screen reader would."""

import subprocess
from pathlib import Path

import accessibility
from desktop import E2EError, wait_until

SOCKET = "wayland-korvander"


class Weston:
    """weston --backend=headless-backend.so; Korvander started after it shows on it."""

    def __init__(self, folder: Path, desktop):
        # No helper clients (a panel, an on-screen keyboard): nothing but Korvander shows.
        config = folder / "weston.ini"
        config.write_text("[core]\nshell=kiosk-shell.so\n[input-method]\npath=\n")
        log = open(folder / "weston.log", "wb")
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}", "--idle-time=0",
             f"--config={config}"],
            env=desktop.env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            start_new_session=True)
        log.close()
        # Ended with the rest of the desktop, after the programs shown on it.
        desktop.processes.append(self.process)
        socket = Path(desktop.env["XDG_RUNTIME_DIR"]) / SOCKET

        def listening():
            if self.process.poll() is not None:
                raise E2EError(f"weston ended ({self.process.returncode}); its log:\n"
                               f"{(folder / 'weston.log').read_text(errors='replace')}")
            return socket.exists()

        wait_until("weston to listen", listening, 30)
        desktop.env["WAYLAND_DISPLAY"] = SOCKET
        desktop.env["QT_QPA_PLATFORM"] = "wayland"


def press(a11y, name, what):
    """Presses the push button called `name` through its accessible action."""
    button = accessibility.find(a11y, "push button", lambda text: text == name, what)
    action = button.accessible.queryAction()
    for index in range(action.nActions):
        if action.getName(index) == "Press":
            action.doAction(index)
            return
    raise E2EError(f"the button {name!r} has no press action")


def dialogs(a11y):
    """The names of the program's top-level windows on the bus (the main one is 'Korvander')."""
    windows = []
    for index in range(a11y.childCount):
        child = a11y.getChildAtIndex(index)
        if child is not None:
            windows.append((child.getRoleName(), child.name or ""))
    return windows
