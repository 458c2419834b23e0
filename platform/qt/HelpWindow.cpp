#include "platform/qt/HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace {

constexpr const char* kObjectName = "KorvanderHelp";
constexpr int kColumns = 80;
constexpr int kRows = 32;
// The manual page as plain text, rendered by the build (see platform/CMakeLists.txt).
constexpr const char* kHelpText = ":/korvander/help.txt";

QString HelpText() {
    QFile file(Utf8ToQt(kHelpText));
    return file.open(QIODevice::ReadOnly) ? Utf8ToQt(file.readAll()) : QString();
}

QWidget* OpenHelpWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == kObjectName) {
            return window;
        }
    }
    return nullptr;
}

QPlainTextEdit* HelpTextView(QWidget* parent) {
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);  // the text is laid out already
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setAccessibleName(QStringLiteral("Help text"));
    view->setPlainText(HelpText());
    // Room for the widest line and a screenful of lines, besides margins, frame and scroll bar.
    const QFontMetrics metrics(view->font());
    const int margins =
        2 * (static_cast<int>(view->document()->documentMargin()) + view->frameWidth());
    view->setMinimumSize(metrics.horizontalAdvance(QString(kColumns, QLatin1Char('x'))) + margins +
                             view->verticalScrollBar()->sizeHint().width(),
                         metrics.lineSpacing() * kRows + margins);
    return view;
}

}  // namespace

void ShowHelpWindow(const char* title) {
    if (QWidget* open = OpenHelpWindow()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // Owned by the modal dialog, if one runs: a window of its own would be blocked by it.
    auto* window = new QDialog(QApplication::activeModalWidget());
    window->setObjectName(kObjectName);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(ToQt(title));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(HelpTextView(window));
    layout->addWidget(buttons);
    window->show();
}
