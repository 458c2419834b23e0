#include "platform/BusyNote.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/Command.h"
#include "platform/Window.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowHost.h"

namespace {

// A command that ends sooner shows nothing: a band that flashes up and goes only distracts.
constexpr int kShowAfterMs = 1000;
// Often enough to see rows counted, seldom enough to cost nothing beside the command.
constexpr int kUpdateEveryMs = 250;

// The band covers the bottom of the dialog's largest view (its tree), or of the dialog.
QRect BandArea(QWidget& dialog, QLabel& band) {
    QRect area = dialog.rect();
    if (const auto* view = dialog.findChild<QTreeView*>()) {
        area = view->geometry();
    }
    const int height = std::min(band.heightForWidth(area.width()), area.height());
    return {area.left(), area.bottom() - height + 1, area.width(), height};
}

}  // namespace

struct BusyNote::Band {
    std::function<CString()> text;
    CString howToLeave;
    QPointer<QLabel> label;
    QString shown;

    void Update() {
        const QString now = ToQt(BoxOpen() ? text() : text() + " " + howToLeave);
        if (label == nullptr || now == shown) {
            return;
        }
        shown = now;
        label->setText(now);
        // The name is what a screen reader says; setting it tells the reader that it changed.
        label->setAccessibleName(now);
        label->setGeometry(BandArea(*label->parentWidget(), *label));
    }

    void Show() {
        QWidget* dialog = label->parentWidget();
        if (!dialog->isVisible()) {
            return;
        }
        Update();
        label->raise();
        label->show();
        auto* updates = new QTimer(label);
        QObject::connect(updates, &QTimer::timeout, label, [this] { Update(); });
        updates->start(kUpdateEveryMs);
    }
};

BusyNote::BusyNote(const CWnd* window, std::function<CString()> text, CString howToLeave)
    : m_band(std::make_unique<Band>()) {
    m_band->text = std::move(text);
    m_band->howToLeave = std::move(howToLeave);
    auto* dialog = window != nullptr ? static_cast<QWidget*>(window->m_hWnd) : nullptr;
    if (dialog == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    auto* label = new QLabel(dialog);
    m_band->label = label;
    label->hide();
    label->setObjectName(QStringLiteral("busyNote"));
    label->setTextFormat(Qt::PlainText);  // names from the server may look like markup
    label->setAccessibleDescription(QStringLiteral("What the running command does"));
    label->setWordWrap(true);
    label->setMargin(4);
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::ToolTipBase);
    label->setForegroundRole(QPalette::ToolTipText);
    label->setFocusPolicy(Qt::NoFocus);
    Band* band = m_band.get();
    QTimer::singleShot(kShowAfterMs, label, [band] { band->Show(); });
}

BusyNote::BusyNote(const CString& text, CString howToLeave)
    : BusyNote(
          WindowHost::Newest() != nullptr ? &WindowHost::Newest()->Dialog() : nullptr,
          [text] { return text; }, std::move(howToLeave)) {}

BusyNote::~BusyNote() {
    delete m_band->label;
}
