#include "platform/WaitNotice.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/Command.h"
#include "platform/qt/QtText.h"

namespace {

// A wait that ends sooner shows nothing: a window that flashes up and goes again only
// startles, and the user cannot tell that wait from the program's own end.
constexpr int kShowAfterMs = 250;

bool OtherWindowShowing(const QWidget* notice) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != notice && window->isVisible()) {
            return true;
        }
    }
    return false;
}

}  // namespace

struct WaitNotice::Window {
    QPointer<QDialog> dialog;
};

WaitNotice::WaitNotice(const CString& text) : m_window(std::make_unique<Window>()) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    auto* dialog = new QDialog;
    m_window->dialog = dialog;
    dialog->setWindowTitle(QApplication::applicationName());
    auto* label = new QLabel(ToQt(text), dialog);
    label->setTextFormat(Qt::PlainText);  // a path may look like markup
    label->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* stop =
        buttons->addButton(QStringLiteral("Stop Waiting"), QDialogButtonBox::RejectRole);
    stop->setDefault(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(buttons);
    // A path too long for one line must not push Stop Waiting off the screen: the label may
    // be narrower than its longest word, and the window no wider than the screen.
    label->setMinimumWidth(1);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dialog->setMaximumWidth(screen->availableGeometry().width());
    }
    // Escape and the close box reject the dialog too.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::rejected, dialog, [] { RequestLeave(); });
    QTimer::singleShot(kShowAfterMs, dialog, [dialog] {
        // A window of ours that shows already tells the user what goes on.
        if (OtherWindowShowing(dialog)) {
            return;
        }
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
}

WaitNotice::~WaitNotice() {
    delete m_window->dialog;
}
