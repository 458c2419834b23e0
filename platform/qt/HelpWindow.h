// The program's short help, shown for the standard Help command (F1): the manual page as
// plain text in a window of its own, which the user can keep open beside the dialog.
#pragma once

// Opens the help window with the given caption, or brings it to the front when it is open.
void ShowHelpWindow(const char* title);
