// Ties a control object (a CWnd such as CTreeCtrl) to the widget it was attached to by
// DDX_Control: whichever of the two goes first, the other is told.
#pragma once

#include <QObject>
#include <QWidget>

#include "platform/Window.h"

class Attachment : public QObject, private WindowAttachment {
public:
    Attachment(CWnd& window, QWidget* widget);
    ~Attachment() override;

private:
    // The control object is going away: forget it and leave the widget alone.
    void WindowGoing() override;

    CWnd* m_window;
};

inline QWidget* WidgetOf(const CWnd* window) {
    return window ? static_cast<QWidget*>(window->m_hWnd) : nullptr;
}
