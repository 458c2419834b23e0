// The one place where an exception from the program's code is reported. Nothing may leave a
// Qt event handler by an exception, so the window side runs the program's code through these.
#pragma once

#include <exception>
#include <functional>

#include "platform/MessageMap.h"

class CWinApp;
class QWidget;

// A handler (a click, a notification, F1, painting, the end-of-session question, the tree's
// own actions): a CFileException shows the platform's file report, any other exception one
// box saying that the command could not be completed (running out of memory included). The
// handler goes no further; the program goes on. True when the handler ran to its end.
bool RunGuarded(const std::function<void()>& handler);

// The one door for a press in `window` (a button, Enter, F1, a tree notification or action):
// the handler runs, guarded, unless a command that began before the window opened is under
// way; then the press is dropped. Presses that come without an input event (an assistive
// technology's press action, a shortcut) are stopped here, since no input filter sees them.
// True when the handler ran.
bool RunPress(const QWidget* window, const std::function<void()>& handler);

// For Qt's calls into our code where no box may open (painting, a model answering its view):
// the caller catches, answers as best it can, and hands the failure here. It is reported as a
// handler's would be once the event loop is free; one report waits at a time, later ones are
// dropped until it has shown.
void ReportLater(std::exception_ptr failure);

// The message map's handler, run guarded. False when no table has an entry for the
// message; a handler that failed was found, so that gives true.
bool DispatchToHandler(CCmdTarget& target, UINT message, int code, UINT id, MessageArgs& args,
                       LRESULT* handlerResult = nullptr);

// The program's start and end, outside every handler: the same two reports through `app`, with
// the stop icon. False when `work` failed; the program then ends with status 1.
bool RunOutsideHandlers(CWinApp& app, const std::function<void()>& work);
