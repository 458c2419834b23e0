#!/usr/bin/python3
"""Turns a resource script (.rc) and the id header it includes into C++ constexpr tables.

Usage: resource_tables.py SCRIPT.rc OUTPUT.cpp QRC-PREFIX

The output hands the layer its tables while the program starts (RegisterProgramResources in
platform/Resources.h): the dialog templates with their controls, and the icon groups, each
naming its file under QRC-PREFIX (the build embeds the script's res/ folder there with
qt_add_resources).

Only the statement forms Korvander's scripts use are accepted; anything else stops the build
with "NAME.rc line N: ...", so a mistake in a script is a build error, never a run-time box.
Standard library only.
"""

import os
import re
import sys


class ScriptError(Exception):
    pass


# The names of the original platform that the scripts use, with that platform's values.
STANDARD_NAMES = {
    "WS_POPUP": 0x80000000,
    "WS_VISIBLE": 0x10000000,
    "WS_CAPTION": 0x00C00000,
    "WS_SYSMENU": 0x00080000,
    "WS_MINIMIZEBOX": 0x00020000,
    "WS_TABSTOP": 0x00010000,
    "WS_EX_DLGMODALFRAME": 0x00000001,
    "WS_EX_CLIENTEDGE": 0x00000200,
    "WS_EX_STATICEDGE": 0x00020000,
    "WS_EX_APPWINDOW": 0x00040000,
    "DS_3DLOOK": 0x0004,
    "DS_SETFONT": 0x0040,
    "DS_MODALFRAME": 0x0080,
    "DS_CENTER": 0x0800,
    "ES_AUTOHSCROLL": 0x0080,
    "TVS_HASBUTTONS": 0x0001,
    "TVS_HASLINES": 0x0002,
    "TVS_LINESATROOT": 0x0004,
    "TVS_DISABLEDRAGDROP": 0x0010,
    "IDOK": 1,
    "LANG_ENGLISH": 0x09,
    "SUBLANG_ENGLISH_US": 0x01,
    "VS_VERSION_INFO": 1,
}

WS_CHILD_VISIBLE = 0x50000000
WS_TABSTOP = 0x00010000
WS_GROUP = 0x00020000
WS_BORDER = 0x00800000

# Control statements: window class, the styles the platform's resource compiler gives them
# before the script's own, and whether a text comes first.
CONTROL_KINDS = {
    "PUSHBUTTON": ("Button", 0x0 | WS_TABSTOP, True),
    "DEFPUSHBUTTON": ("Button", 0x1 | WS_TABSTOP, True),
    "LTEXT": ("Static", 0x0 | WS_GROUP, True),
    "EDITTEXT": ("Edit", WS_BORDER | WS_TABSTOP, False),
}

TOKEN = re.compile(
    r"""(?P<space>[ \t\r]+)
      | (?P<newline>\n)
      | (?P<comment>//[^\n]*|/\*.*?\*/)
      | (?P<directive>\#[^\n]*)
      | (?P<string>"(?:[^"\\\n]|\\.|"")*")
      | (?P<number>(?:0[xX][0-9a-fA-F]+|[0-9]+)[lL]?)
      | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
      | (?P<punct>[,|-])
    """,
    re.VERBOSE | re.DOTALL,
)


def to_int(text):
    """Decimal or 0x hexadecimal: a leading zero does not make a number octal here."""
    text = text.rstrip("lL")
    return int(text, 16) if text[:2] in ("0x", "0X") else int(text, 10)


def unquote(text):
    body = text[1:-1].replace('""', '"')
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "0": "\0"}.get(m[1], m[1]), body)


def tokens(text, fail):
    """(kind, value, line) for every token; directives come whole."""
    line, pos = 1, 0
    while pos < len(text):
        match = TOKEN.match(text, pos)
        if not match:
            unclosed = {'"': "string is not closed", "/": "comment is not closed"}
            fail(line, unclosed.get(text[pos], "unexpected character %r" % text[pos]))
        kind, value = match.lastgroup, match[0]
        if kind == "string":
            yield ("string", unquote(value), line)
        elif kind == "number":
            yield ("number", to_int(value), line)
        elif kind in ("name", "punct", "directive"):
            yield (kind, value, line)
        line += value.count("\n")
        pos = match.end()
    yield ("end", "", line)


def read_header(path):
    """The #define'd numbers of an id header: comments, #pragma once and #define NAME NUMBER."""
    name = os.path.basename(path)
    symbols = {}
    define = re.compile(r"#define\s+([A-Za-z_][A-Za-z0-9_]*)\s+(-?(?:0[xX][0-9a-fA-F]+|[0-9]+))$")
    with open(path, encoding="utf-8") as header:
        for number, raw in enumerate(header, 1):
            line = raw.strip()
            if not line or line.startswith("//") or line == "#pragma once":
                continue
            match = define.match(line)
            if not match:
                raise ScriptError("%s line %d: expected #define NAME NUMBER" % (name, number))
            if match[1] in symbols:
                raise ScriptError("%s line %d: %s is defined twice" % (name, number, match[1]))
            symbols[match[1]] = -to_int(match[2][1:]) if match[2][0] == "-" else to_int(match[2])
    return symbols


class Script:
    def __init__(self, path):
        self.name = os.path.basename(path)
        self.folder = os.path.dirname(path)
        with open(path, encoding="utf-8") as script:
            self.tokens = list(tokens(script.read(), self.fail))
        self.pos = 0
        self.symbols = dict(STANDARD_NAMES)
        self.dialogs = []
        self.icons = []

    def fail(self, line, message):
        raise ScriptError("%s line %d: %s" % (self.name, line, message))

    # ---- tokens ---------------------------------------------------------------------------

    def peek(self):
        return self.tokens[self.pos]

    def next(self):
        token = self.tokens[self.pos]
        self.pos += 1
        return token

    def at(self, kind, value=None):
        token = self.peek()
        return token[0] == kind and (value is None or token[1] == value)

    def accept(self, kind, value=None):
        if self.at(kind, value):
            self.next()
            return True
        return False

    def expect(self, kind, value, what):
        token = self.next()
        if token[0] != kind or (value is not None and token[1] != value):
            found = " before '%s'" % token[1] if token[1] != "" else " at the end"
            self.fail(token[2], "expected %s%s" % (what, found))
        return token

    def comma(self):
        self.expect("punct", ",", "','")

    def string(self):
        return self.expect("string", None, "a string in quotes")[1]

    # ---- values ---------------------------------------------------------------------------

    def value(self):
        """A number, a known name, or a negative number."""
        token = self.next()
        if token[0] == "punct" and token[1] == "-" and self.at("number"):
            return -self.next()[1]
        if token[0] == "number":
            return token[1]
        if token[0] == "name":
            if token[1] not in self.symbols:
                self.fail(token[2], "undefined symbol " + token[1])
            return self.symbols[token[1]]
        self.fail(token[2], "expected a number or a name before '%s'" % token[1])

    def style(self):
        """Values joined with '|'."""
        line = self.peek()[2]
        bits = self.value()
        while self.accept("punct", "|"):
            bits |= self.value()
        if not 0 <= bits <= 0xFFFFFFFF:
            self.fail(line, "style out of range")
        return bits

    def numbers(self, count):
        result = [self.value()]
        for _ in range(count - 1):
            self.comma()
            result.append(self.value())
        return result

    # ---- statements -----------------------------------------------------------------------

    def parse(self):
        while not self.at("end"):
            self.statement()
        return self

    def statement(self):
        kind, value, line = self.next()
        if kind == "directive":
            self.include(value, line)
        elif kind == "name" and value == "LANGUAGE":
            self.numbers(2)
        elif kind == "name" and self.at("name", "ICON"):
            self.next()
            self.icon(self.resource_id(value, line), line)
        elif kind == "name" and self.at("name", "DIALOGEX"):
            self.next()
            self.dialog(self.resource_id(value, line), line)
        elif kind == "name" and self.at("name", "VERSIONINFO"):
            self.next()
            self.resource_id(value, line)
            self.version()
        else:
            self.fail(line, "unknown statement %s %s" % (value, self.peek()[1]))

    def include(self, directive, line):
        match = re.fullmatch(r'#include\s+"([A-Za-z0-9_.]+\.h)"\s*', directive)
        if not match:
            self.fail(line, "expected #include \"NAME.h\", found " + directive.strip())
        path = os.path.join(self.folder, match[1])
        if not os.path.isfile(path):
            self.fail(line, "cannot find included file " + match[1])
        self.symbols.update(read_header(path))

    def resource_id(self, name, line):
        if name not in self.symbols:
            self.fail(line, "undefined symbol " + name)
        return self.symbols[name]

    def icon(self, number, line):
        file = self.string()
        if not os.path.isfile(os.path.join(self.folder, file)):
            self.fail(line, "icon file %s does not exist" % file)
        if any(number == other for other, _ in self.icons):
            self.fail(line, "icon %d is defined twice" % number)
        self.icons.append((number, file))

    def dialog(self, number, line):
        if any(number == other["id"] for other in self.dialogs):
            self.fail(line, "dialog %d is defined twice" % number)
        x, y, cx, cy = self.numbers(4)
        dialog = {"id": number, "rect": (x, y, cx, cy), "exStyle": 0,
                  "caption": "", "font": (0, "", 0, False), "controls": []}
        while self.at("name") and self.peek()[1] != "BEGIN":
            self.dialog_option(dialog)
        if "style" not in dialog:
            self.fail(line, "a dialog needs a STYLE")
        # The style the script gives is completed with the bits its CAPTION and FONT imply.
        if dialog["caption"]:
            dialog["style"] |= STANDARD_NAMES["WS_CAPTION"]
        if dialog["font"][1]:
            dialog["style"] |= STANDARD_NAMES["DS_SETFONT"]
        self.expect("name", "BEGIN", "BEGIN")
        while not self.accept("name", "END"):
            dialog["controls"].append(self.control())
        self.dialogs.append(dialog)

    def dialog_option(self, dialog):
        _, option, line = self.next()
        if option == "STYLE":
            dialog["style"] = self.style()
        elif option == "EXSTYLE":
            dialog["exStyle"] = self.style()
        elif option == "CAPTION":
            dialog["caption"] = self.string()
        elif option == "FONT":
            size = self.value()
            self.comma()
            face = self.string()
            self.comma()
            weight, italic, _charset = self.numbers(3)
            dialog["font"] = (size, face, weight, italic != 0)
        else:
            self.fail(line, "unknown dialog option " + option)

    def control(self):
        kind, keyword, line = self.next()
        if kind == "name" and keyword == "CONTROL":
            return self.generic_control()
        if kind != "name" or keyword not in CONTROL_KINDS:
            self.fail(line, "unknown control statement " + keyword if keyword else
                      "expected a control or END")
        window_class, defaults, has_text = CONTROL_KINDS[keyword]
        text = ""
        if has_text:
            text = self.string()
            self.comma()
        number, x, y, cx, cy = self.numbers(5)
        style, ex_style = 0, 0
        if self.accept("punct", ","):
            style = self.style()
            if self.accept("punct", ","):
                ex_style = self.style()
        return (number, window_class, text, (x, y, cx, cy),
                WS_CHILD_VISIBLE | defaults | style, ex_style)

    # CONTROL "text", id, "class", style, x, y, cx, cy [, exstyle]
    def generic_control(self):
        text = self.string()
        self.comma()
        number = self.value()
        self.comma()
        window_class = self.string()
        self.comma()
        style = self.style()
        self.comma()
        rect = tuple(self.numbers(4))
        ex_style = self.style() if self.accept("punct", ",") else 0
        return (number, window_class, text, rect, WS_CHILD_VISIBLE | style, ex_style)

    # Read and checked, never used: nothing on Linux reads a version block.
    def version(self):
        while self.at("name") and self.peek()[1] != "BEGIN":
            _, field, line = self.next()
            if field in ("FILEVERSION", "PRODUCTVERSION"):
                if not all(0 <= part <= 0xFFFF for part in self.numbers(4)):
                    self.fail(line, "version numbers run from 0 to 65535")
            elif field in ("FILEFLAGSMASK", "FILEFLAGS", "FILEOS", "FILETYPE", "FILESUBTYPE"):
                self.value()
            else:
                self.fail(line, "unknown version field " + field)
        self.expect("name", "BEGIN", "BEGIN")
        while not self.accept("name", "END"):
            line = self.expect("name", "BLOCK", "BLOCK or END")[2]
            block = self.string()
            self.expect("name", "BEGIN", "BEGIN")
            if block == "StringFileInfo":
                self.expect("name", "BLOCK", "BLOCK")
                self.string()
                self.expect("name", "BEGIN", "BEGIN")
                while not self.accept("name", "END"):
                    self.expect("name", "VALUE", "VALUE or END")
                    self.string()
                    self.comma()
                    self.string()
                self.expect("name", "END", "END")
            elif block == "VarFileInfo":
                line = self.expect("name", "VALUE", "VALUE")[2]
                if self.string() != "Translation":
                    self.fail(line, "VarFileInfo holds only Translation")
                self.comma()
                self.numbers(2)
                self.expect("name", "END", "END")
            else:
                self.fail(line, "unknown version block \"%s\"" % block)


def cpp_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"%s"' % escaped.replace("\t", "\\t").replace("\0", "\\0")


def table(type_name, name, comment, rows):
    if not rows:
        return ["constexpr std::span<const %s> %s;" % (type_name, name), ""]
    return (["// " + comment, "constexpr %s %s[] = {" % (type_name, name)] +
            ["    {%s}," % ", ".join(str(field) for field in row) for row in rows] + ["};", ""])


def generate(script, prefix):
    out = ["// Generated from %s by tools/resource_tables.py: do not edit." % script.name,
           '#include "platform/Resources.h"', "", "namespace {", ""]
    hex32 = "0x%08X".__mod__
    for dialog in script.dialogs:
        rows = [(number, cpp_string(window_class), cpp_string(text), x, y, cx, cy, hex32(style),
                 hex32(ex_style))
                for number, window_class, text, (x, y, cx, cy), style, ex_style in
                dialog["controls"]]
        out += table("DialogControl", "kDialog%dControls" % dialog["id"],
                     "id, class, text, x, y, cx, cy, style, extended style", rows)
    rows = []
    for dialog in script.dialogs:
        size, face, weight, italic = dialog["font"]
        rows.append((dialog["id"],) + dialog["rect"] + (
            hex32(dialog["style"]), hex32(dialog["exStyle"]), cpp_string(dialog["caption"]), size,
            cpp_string(face), weight, "true" if italic else "false",
            "kDialog%dControls" % dialog["id"]))
    out += table("DialogTemplate", "kDialogs", "id, x, y, cx, cy, style, extended style, "
                 "caption, font size, face, weight, italic, controls", rows)
    out += table("IconGroup", "kIconGroups", "id, file",
                 [(number, cpp_string(prefix + file)) for number, file in script.icons])
    out += ["constexpr ResourceTables kTables{kDialogs, kIconGroups};",
            "[[maybe_unused]] const bool kRegistered = RegisterProgramResources(kTables);", "",
            "}  // namespace", ""]
    return "\n".join(out)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: resource_tables.py SCRIPT.rc OUTPUT.cpp QRC-PREFIX\n")
        return 2
    try:
        script = Script(argv[1]).parse()
    except (ScriptError, OSError, UnicodeDecodeError) as error:
        sys.stderr.write("%s\n" % error)
        return 1
    with open(argv[2], "w", encoding="utf-8") as out:
        out.write(generate(script, argv[3]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
