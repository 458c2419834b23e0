#include "platform/qt/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/Command.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ScriptedAnswers.h"

namespace {

QMessageBox::Icon IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

bool HasCancel(UINT type) {
    return (type & MB_TYPEMASK) == MB_OKCANCEL;
}

// Without a window system the text still reaches the user.
int ReportOnTerminal(const char* caption, const char* text, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return HasCancel(type) ? IDCANCEL : IDOK;
}

}  // namespace

UINT CompleteMessageBoxType(UINT type) {
    const UINT buttons = type & MB_TYPEMASK;
    if ((type & MB_ICONMASK) == 0 && (buttons == MB_OK || buttons == MB_OKCANCEL)) {
        type |= MB_ICONEXCLAMATION;
    }
    return type;
}

int ShowMessageBox(const char* caption, const char* text, UINT type) {
    const BoxScope open;  // a command is under way while it shows
    if (const MessageBoxAnswerer& answerer = CurrentMessageBoxAnswerer()) {
        return answerer(MessageBoxRequest{caption ? caption : "", text ? text : "", type});
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return ReportOnTerminal(caption, text, type);
    }

    QMessageBox box(IconFor(type), ToQt(caption), ToQt(text),
                    HasCancel(type) ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    QApplication::activeModalWidget());
    box.setTextFormat(Qt::PlainText);  // server texts may hold '<' and '&'
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(HasCancel(type) ? QMessageBox::Cancel : QMessageBox::Ok);
    const int clicked = box.exec();
    return clicked == QMessageBox::Ok ? IDOK : IDCANCEL;
}
