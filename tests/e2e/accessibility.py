"""Reading a program's window through the accessibility bus, as a screen reader would."""

import time

from desktop import E2EError

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:  # pragma: no cover - depends on the machine
    raise SystemExit("pyatspi is missing: run scripts/install-deps and use /usr/bin/python3") \
        from error

# How long a walk keeps reading again while the objects it meets go away under it.
WALK_SECONDS = 10


class Node:
    """One accessible object, reduced to what the tests look at."""

    def __init__(self, accessible):
        self.accessible = accessible
        self.role = accessible.getRoleName()
        self.name = accessible.name or ""
        self.text = self._text(accessible)

    @staticmethod
    def _text(accessible):
        try:
            text = accessible.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return ""

    def says(self):
        """The text a reader would speak: the contents, else the name."""
        return self.text or self.name

    def pressed(self):
        """Whether a button looks pressed: after its press action until the click it gives."""
        return self.accessible.getState().contains(pyatspi.STATE_PRESSED)

    def extents(self):
        """x, y, width, height on the screen."""
        box = self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def __repr__(self):
        return f"{self.role} {self.says()!r}"


def application(name, timeout):
    """The accessible application called name, once it has registered."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    raise E2EError(f"{name} did not appear on the accessibility bus within {timeout} s")


def gone(error):
    """Whether an error says that the object asked about no longer exists: the tree view
    replaces its cells when rows arrive, while a walk may still be reading them."""
    return "No such object path" in error.message


def nodes(root):
    """Every accessible object under root, depth first; deep trees are cut at 12 levels.
    A walk that meets an object removed meanwhile reads the whole tree again, as a screen
    reader does on the change's event."""
    deadline = time.monotonic() + WALK_SECONDS
    while True:
        try:
            return _walk(root, 0)
        except GLib.Error as error:
            if not gone(error):
                raise
            print(f"  (an object went away during a walk; reading again: {error.message})")
            if time.monotonic() >= deadline:
                raise E2EError(f"the accessible objects kept going away for {WALK_SECONDS} s "
                               f"of reading again: {error.message}") from error


def _walk(root, depth):
    found = []
    for index in range(root.childCount if depth < 12 else 0):
        child = root.getChildAtIndex(index)
        if child is None:
            continue
        found.append(Node(child))
        found.extend(_walk(child, depth + 1))
    return found


def find(app, role, predicate, what, timeout=10):
    """The first object of the role whose spoken text satisfies predicate."""
    deadline = time.monotonic() + timeout
    while True:
        everything = nodes(app)
        for node in everything:
            if node.role == role and predicate(node.says()):
                return node
        if time.monotonic() >= deadline:
            seen = "\n  ".join(repr(node) for node in everything)
            raise E2EError(f"no {role} {what} within {timeout} s; the window shows:\n  {seen}")
        time.sleep(0.2)


def wait_for_text(app, role, predicate, what, timeout):
    return find(app, role, predicate, what, timeout).says()
