// The one place where an exception from the program's code is reported. Nothing may leave a
// Qt event handler by an exception, so the window side runs the program's code through these.
#pragma once

#include <functional>

#include "platform/MessageMap.h"

class CWinApp;

// A command (a click, a notification, F1, painting, the end-of-session question): a
// CFileException shows the platform's file report, any other exception one box saying that
// the command could not be completed. The command goes no further; the program goes on.
void RunCommand(const std::function<void()>& command);

// The message map's handler run as a command. False when no table has an entry for the
// message; a handler that failed was found, so that gives true.
bool DispatchCommand(CCmdTarget& target, UINT message, int code, UINT id, MessageArgs& args,
                     LRESULT* handlerResult = nullptr);

// The program's start and end outside any command: the same two reports through `app`, with
// the stop icon. False when `work` failed; the program then ends with status 1.
bool RunOutsideCommands(CWinApp& app, const std::function<void()>& work);
