// What a user does to a window, delivered as the window system would deliver it.
#pragma once

#include <QtTest/qtestspontaneevent.h>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace kvtest {

inline void PressEscape(QWidget& window) {
    QTest::keyClick(&window, Qt::Key_Escape);
}

// The close box (or the window manager's Close, Alt+F4).
inline void PressCloseBox(QWidget& window) {
    QCloseEvent close;
    // QTest's way of marking an event as the system's (sendEvent would unmark it).
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(&window, &close);
}

}  // namespace kvtest
