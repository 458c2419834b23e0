"""Korvander started with its output into a pipe that nobody reads (`Korvander 2>&1 | true`):
a warning at start-up must not end it, and its window opens."""

import subprocess

import harness
from desktop import E2EError, stop, wait_until


def body(scenario):
    workdir = scenario.scratch / "work"
    workdir.mkdir()
    env = dict(scenario.desktop.env, MYSQL_UNIX_PORT=str(scenario.scratch / "no-server.sock"))
    # Qt warns on start-up when XDG_RUNTIME_DIR is missing: a write to the dead pipe for sure.
    env.pop("XDG_RUNTIME_DIR", None)
    process = subprocess.Popen([str(scenario.args.korvander)], cwd=workdir, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    process.stdout.close()  # the reader is gone before Korvander writes a word
    try:
        def shown():
            if process.poll() is not None:
                raise E2EError(f"Korvander ended ({process.returncode}) before its window "
                               "appeared")
            return scenario.desktop.visible_windows("Korvander")

        wait_until("the Korvander window", shown, 30)
        scenario.passed("the window opened with a dead standard output and error")
    finally:
        stop(process)


if __name__ == "__main__":
    harness.run("dead_stderr", body)
