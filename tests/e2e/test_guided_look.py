"""The guided look that scripts/run gives without a display: on the real window it presses
Start Server, then Show Info, then opens the sample database, and leaves a numbered
screenshot of each step; the last shows the sample tables and their column lines, which a
screen reader finds in the tree."""

from pathlib import Path

import harness
import accessibility
from desktop import run

STEPS = ("started", "show-info", "demo-database")
GUIDED_LOOK = Path(__file__).resolve().parents[2] / "scripts" / "lib" / "guided-look"


def png_size(path):
    header = path.read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def body(scenario):
    server = scenario.demo_server()
    app = scenario.start_korvander(server.folder / "work", server.socket)
    window = app.wait_for_window(30)
    a11y = accessibility.application("Korvander", 30)

    prefix = scenario.args.artifacts / "guided-look" / "korvander"
    prefix.parent.mkdir(parents=True, exist_ok=True)
    for old in prefix.parent.glob("korvander-*.png"):
        old.unlink()
    printed = run([str(GUIDED_LOOK), str(server.folder), str(prefix)], scenario.desktop.env,
                  timeout=90).split()
    shots = [Path(f"{prefix}-{number}-{step}.png") for number, step in enumerate(STEPS, 1)]
    scenario.check(printed == [str(shot) for shot in shots],
                   f"the guided look printed the paths of its three screenshots: {printed}")
    _, _, width, height = scenario.desktop.geometry(window)
    sizes = []
    for shot in shots:
        size = png_size(shot)
        scenario.check(size is not None and size[0] >= width and size[1] >= height,
                       f"{shot.name} is a PNG of the whole window ({size})")
        sizes.append(shot.stat().st_size)
    # A tree full of lines takes far more bytes than the window with four root items.
    scenario.check(sizes[2] > 1.5 * sizes[1],
                   f"the last screenshot holds much more than the one before it ({sizes})")
    scenario.check(server.answers(), "Start Server started the demo server")

    for line in ("korvander_demo", "customers", "4 rows", "orders", "products"):
        accessibility.find(a11y, "table cell", lambda text, line=line: text == line,
                           f"saying {line!r}")
    for column in ("id", "name", "city", "since"):
        accessibility.find(a11y, "table cell",
                           lambda text, column=column: text.startswith(f"{column}: def: "),
                           f"describing the column {column}")
    scenario.passed("the tree shows the sample tables with their row counts and column lines")


if __name__ == "__main__":
    harness.run("guided_look", body)
