"""A folder that every user may write (mode 1777), and programs another user (nobody) plants
in it, for the scenarios of what Korvander refuses to run. Needs root, to plant as nobody."""

import os

from desktop import E2EError, run


def shared_folder(scenario):
    """The folder, in the scenario's scratch folder, which nobody must be able to reach."""
    if os.geteuid() != 0:
        raise E2EError("this scenario needs root, to plant a program as nobody")
    scenario.scratch.chmod(0o755)
    shared = scenario.scratch / "shared"
    shared.mkdir()
    shared.chmod(0o1777)
    return shared


def plant(path, body):
    """Writes an executable script with `body` at path, as nobody."""
    script = "#!/bin/sh\\n" + body.replace("\n", "\\n")
    run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c",
         f"printf '{script}' > {path} && chmod 755 {path}"])
    if path.stat().st_uid == os.geteuid():
        raise E2EError(f"nobody could not plant {path}")
