// The program's resources as the build turns them into tables: the dialog templates and the
// icon groups of its resource script. tools/resource_tables.py writes the tables from the
// script (see korvander_embed_resources in tools/Resources.cmake); nothing is read at run time.
#pragma once

#include <span>

#include "platform/WinTypes.h"

struct DialogControl {
    int id;
    const char* windowClass;  // "Button", "Edit", "Static", "SysTreeView32"
    const char* text;
    int x, y, cx, cy;  // dialog units
    DWORD style;       // WS_CHILD | WS_VISIBLE included
    DWORD exStyle;
};

struct DialogTemplate {
    int id;
    int x, y, cx, cy;  // dialog units
    DWORD style;       // with the bits that CAPTION and FONT imply
    DWORD exStyle;
    const char* caption;
    int fontPointSize;
    const char* fontName;
    int fontWeight;
    bool fontItalic;
    std::span<const DialogControl> controls;  // template order, which is the tab order
};

struct IconGroup {
    int id;
    const char* file;  // the .ico file in the program's Qt resources, e.g. ":/korvander/res/x.ico"
};

struct ResourceTables {
    std::span<const DialogTemplate> dialogs;
    std::span<const IconGroup> iconGroups;
};

// The source the build generates from a program's resource script hands its tables to the
// layer while the program starts (a static registration), so the layer never names the
// program. Without one, no dialog or icon is found.
bool RegisterProgramResources(const ResourceTables& tables);

// The dialog template with the given id, or null.
const DialogTemplate* FindDialog(int id);
// The .ico file of an icon group, or null.
const char* FindIconFile(int id);
