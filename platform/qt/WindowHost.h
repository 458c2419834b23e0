// The window behind one CDialog: built from its template (DialogBuilder), its input routed
// into the dialog's message map (MessageRouter), shown at its place, run modally and ended
// only through EndDialog.
#pragma once

#include <QPoint>
#include <memory>

#include "platform/Resources.h"
#include "platform/Window.h"
#include "platform/qt/MessageRouter.h"

class WindowHost final : public MessageRouter {
public:
    // Null (with `error` set) when there is no QApplication or the template is missing.
    static std::unique_ptr<WindowHost> Build(CDialog& dialog, CString& error);
    // Builds the dialog's window and gives it to the dialog; null when it has one already or
    // Build failed.
    static WindowHost* Open(CDialog& dialog, CString& error);
    ~WindowHost();

    // Runs OnInitDialog and, when it asks for it, focuses the first control in tab order.
    void InitDialog();
    // Shows the window at its place without a modal loop.
    void Show();
    // The modal loop, unless EndDialog came first; returns the code given to EndDialog.
    INT_PTR RunModal();
    void End(int code);
    bool HasEnded() const override { return m_ended; }
    int EndCode() const { return m_endCode; }
    bool Ending() const override { return m_ending; }

    HICON SetIcon(HICON icon, bool big);

    // The most recently built dialog that still has its window, or null.
    static WindowHost* Newest();

private:
    WindowHost(CDialog& dialog, const DialogTemplate& dialogTemplate);
    void Place();

    bool m_centre = false;
    QPoint m_position;
    bool m_ended = false;
    bool m_ending = false;
    int m_endCode = IDCANCEL;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};
