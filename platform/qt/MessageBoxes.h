// The layer's standard message box, behind CWinApp::DoMessageBox and AfxMessageBox.
#pragma once

#include "platform/WinTypes.h"

// An OK or OK/Cancel box that names no icon gets the exclamation icon.
UINT CompleteMessageBoxType(UINT type);
// Shows a modal box (or asks the scripted answerer) and returns IDOK or IDCANCEL. `type` must
// already be completed.
int ShowMessageBox(const char* caption, const char* text, UINT type);
