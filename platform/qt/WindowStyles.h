// Style bits of dialog templates that the Qt side acts on: only those a resource script can
// name (tools/resource_tables.py).
#pragma once

#include "platform/WinTypes.h"

namespace styles {

constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD TVS_LINESATROOT = 0x0004;

}  // namespace styles
