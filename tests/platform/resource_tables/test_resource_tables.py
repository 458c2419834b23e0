"""tools/resource_tables.py: the panel's tables against their reviewed copy, and scripts it
must refuse with the line that is wrong.

Run by CTest: python3 -m unittest test_resource_tables (in this folder), with KV_SOURCE_DIR set
to the project's source folder.
"""

import contextlib
import difflib
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("KV_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../../.."))
GENERATOR = os.path.join(SOURCE, "tools", "resource_tables.py")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Korvander.rc.golden")

_spec = importlib.util.spec_from_file_location("resource_tables", GENERATOR)
resource_tables = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(resource_tables)


def generator(script, output):
    """The generator's exit status and error output, as the build would see them."""
    errors = io.StringIO()
    with contextlib.redirect_stderr(errors):
        status = resource_tables.main(["resource_tables.py", script, output, ":/korvander/"])
    return status, errors.getvalue().strip()

HEADER = "// ids\n#pragma once\n\n#define IDD_ONE 10\n#define IDC_NAME 7\n#define IDC_STATIC -1\n"
GOOD_DIALOG = """#include "ids.h"
IDD_ONE DIALOGEX 0, 0, 100, 50
STYLE DS_SETFONT | WS_POPUP
CAPTION "One"
FONT 8, "MS Sans Serif", 0, 0, 0x1
BEGIN
    LTEXT           "Name:", IDC_STATIC, 7, 9, 20, 8
    EDITTEXT        IDC_NAME, 47, 7, 93, 14, ES_AUTOHSCROLL
END
"""


def run(script, header=HEADER, icon=True):
    """(exit status, error output, generated text or None) for a script named Korvander.rc."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "Korvander.rc"), "w") as out:
            out.write(script)
        with open(os.path.join(folder, "ids.h"), "w") as out:
            out.write(header)
        if icon:
            os.mkdir(os.path.join(folder, "res"))
            open(os.path.join(folder, "res", "x.ico"), "wb").close()
        output = os.path.join(folder, "out.cpp")
        status, errors = generator(os.path.join(folder, "Korvander.rc"), output)
        text = None
        if os.path.exists(output):
            with open(output) as generated:
                text = generated.read()
        return status, errors, text


class PanelTables(unittest.TestCase):
    # An intended change to the dialog is one reviewed diff: regenerate the golden copy with
    #   tools/resource_tables.py ui/Korvander.rc tests/platform/resource_tables/Korvander.rc.golden :/korvander/
    def test_the_panels_tables_are_the_reviewed_ones(self):
        with tempfile.TemporaryDirectory() as folder:
            output = os.path.join(folder, "Korvander.cpp")
            status, errors = generator(os.path.join(SOURCE, "ui", "Korvander.rc"), output)
            self.assertEqual((status, errors), (0, ""))
            with open(output) as generated:
                got = generated.read().splitlines(keepends=True)
        with open(GOLDEN) as golden:
            want = golden.read().splitlines(keepends=True)
        diff = "".join(difflib.unified_diff(want, got, "golden", "generated"))
        self.assertFalse(diff, "the generated tables differ from the golden copy:\n" + diff)


class Scripts(unittest.TestCase):
    def test_a_good_script_gets_its_default_and_implied_styles(self):
        status, errors, text = run(GOOD_DIALOG)
        self.assertEqual((status, errors), (0, ""))
        # The STYLE bits, WS_CAPTION for the caption and DS_SETFONT for the font.
        self.assertIn('{10, 0, 0, 100, 50, 0x80C00040, 0x00000000, "One", 8, "MS Sans Serif", '
                      '0, false, kDialog10Controls}', text)
        self.assertIn('{-1, "Static", "Name:", 7, 9, 20, 8, 0x50020000, 0x00000000}', text)
        self.assertIn('{7, "Edit", "", 47, 7, 93, 14, 0x50810080, 0x00000000}', text)
        self.assertIn("constexpr std::span<const IconGroup> kIconGroups;", text)

    def test_malformed_scripts_fail_with_their_line(self):
        cases = [
            (GOOD_DIALOG.replace("    LTEXT", "    SPINNER"),
             "Korvander.rc line 7: unknown control statement SPINNER"),
            (GOOD_DIALOG.replace("IDC_NAME, 47", "IDC_NOPE, 47"),
             "Korvander.rc line 8: undefined symbol IDC_NOPE"),
            (GOOD_DIALOG.replace("STYLE DS_SETFONT | WS_POPUP\n", ""),
             "Korvander.rc line 2: a dialog needs a STYLE"),
            (GOOD_DIALOG.replace("CAPTION", "MENU 5\nCAPTION"),
             "Korvander.rc line 4: unknown dialog option MENU"),
            (GOOD_DIALOG.replace('CAPTION "One"', 'CAPTION "One'),
             "Korvander.rc line 4: string is not closed"),
            (GOOD_DIALOG.replace("BEGIN\n", "BEGIN\n/* never closed\n"),
             "Korvander.rc line 7: comment is not closed"),
            (GOOD_DIALOG.replace("END\n", ""), "Korvander.rc line 9: expected a control or END"),
            (GOOD_DIALOG.replace("7, 93,", "7 93,"), "Korvander.rc line 8: expected ','"),
            ("\n\nIDD_ONE TOOLBAR 0\n", "Korvander.rc line 3: unknown statement IDD_ONE TOOLBAR"),
            ('#include "missing.h"\n', "Korvander.rc line 1: cannot find included file missing.h"),
            ("#ifdef X\n#endif\n", "Korvander.rc line 1: expected #include"),
            ('#include "ids.h"\nIDD_ONE ICON "res/none.ico"\n',
             "Korvander.rc line 2: icon file res/none.ico does not exist"),
            ('#include "ids.h"\n\n' + 'IDD_ONE ICON "res/x.ico"\n' * 2,
             "Korvander.rc line 4: icon 10 is defined twice"),
            ("VS_VERSION_INFO VERSIONINFO\nFILEVERSION 1,0,0,1\nFILEFLAGS 0x0L\nFILETYPE\nBEGIN\nEND\n",
             "Korvander.rc line 5: undefined symbol BEGIN"),
            ("VS_VERSION_INFO VERSIONINFO\n FILEVERSION 1,0,0,65536\nBEGIN\nEND\n",
             "Korvander.rc line 2: version numbers run from 0 to 65535"),
            ("VS_VERSION_INFO VERSIONINFO\nBEGIN\n  BLOCK \"Other\"\n  BEGIN\n  END\nEND\n",
             "Korvander.rc line 3: unknown version block \"Other\""),
            ("LANGUAGE LANG_ENGLISH SUBLANG_ENGLISH_US\n", "Korvander.rc line 1: expected ','"),
        ]
        for script, message in cases:
            with self.subTest(message):
                status, errors, text = run(script)
                self.assertNotEqual(status, 0)
                self.assertTrue(errors.startswith(message), errors)
                self.assertIsNone(text, "a refused script must leave no tables behind")

    def test_the_command_the_build_runs_exits_non_zero_on_a_bad_script(self):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "Korvander.rc")
            with open(script, "w") as out:
                out.write("\nIDD_ONE DIALOGEX 0, 0, 1, 1\n")
            done = subprocess.run([sys.executable, GENERATOR, script,
                                   os.path.join(folder, "out.cpp"), ":/korvander/"],
                                  capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0)
            self.assertEqual(done.stderr, "Korvander.rc line 2: undefined symbol IDD_ONE\n")
            self.assertFalse(os.path.exists(os.path.join(folder, "out.cpp")))

    def test_a_malformed_header_fails_with_its_line(self):
        for header, message in [
            (HEADER + "#define IDC_TEXT \"text\"\n", "ids.h line 7: expected #define NAME NUMBER"),
            (HEADER + "#ifndef X\n", "ids.h line 7: expected #define NAME NUMBER"),
            (HEADER + "#define IDC_NAME 8\n", "ids.h line 7: IDC_NAME is defined twice"),
        ]:
            with self.subTest(message):
                status, errors, text = run(GOOD_DIALOG, header)
                self.assertNotEqual(status, 0)
                self.assertTrue(errors.startswith(message), errors)
                self.assertIsNone(text)


if __name__ == "__main__":
    unittest.main()
