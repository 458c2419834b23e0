// A band over the bottom of a dialog while a long command that the user may leave runs: it
// says what the command is doing and how to leave it. It shows only once the command has run
// for about a second (a quicker one shows nothing), it is a label that assistive technology
// reads, never part of the dialog's controls or their contents, and it goes with the object.
//
// The text is asked for when the band shows and then a few times a second, so a command keeps
// its progress in plain variables and pays nothing per step for the band. It is shown as plain
// text, whatever names from outside it holds. The sentence that says how to leave follows it,
// except while a box, file dialog or question of ours is open: Escape then answers that.
#pragma once

#include <functional>
#include <memory>

#include "platform/String.h"

class CWnd;

class BusyNote {
public:
    // Without a window (or one not shown) there is nothing to show.
    BusyNote(const CWnd* window, std::function<CString()> text, CString howToLeave);
    // In the dialog that is open, for code that does not hold it (the application's commands).
    BusyNote(const CString& text, CString howToLeave);
    ~BusyNote();
    BusyNote(const BusyNote&) = delete;
    BusyNote& operator=(const BusyNote&) = delete;

private:
    struct Band;
    std::unique_ptr<Band> m_band;
};
