#include "platform/qt/DialogWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "platform/qt/WindowHost.h"

DialogWidget::DialogWidget(WindowHost& host, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_host(host) {}

void DialogWidget::done(int result) {
    if (m_host.Ending()) {
        QDialog::done(result);
    } else {
        m_host.Command(result == QDialog::Accepted ? IDOK : IDCANCEL);
    }
}

void DialogWidget::accept() {
    m_host.Command(IDOK);
}

void DialogWidget::reject() {
    m_host.Command(IDCANCEL);
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier;
    if (event->key() == Qt::Key_F1 && plain) {
        m_host.Help();
        return;
    }
    // Enter from anywhere but a focused push button goes to the template's default button,
    // whichever button had the focus before.
    const bool keypad = event->modifiers() == Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return && plain) ||
        (event->key() == Qt::Key_Enter && (plain || keypad))) {
        m_host.DefaultCommand();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape rejects
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The dialog decides in OnCancel whether and how it ends.
    event->ignore();
    if (!m_host.HasEnded()) {
        m_host.Command(IDCANCEL);
    }
}

void DialogWidget::paintEvent(QPaintEvent* event) {
    if (!m_host.Paint(event)) {
        QDialog::paintEvent(event);
    }
}
