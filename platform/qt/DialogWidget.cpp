#include "platform/qt/DialogWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>

DialogWidget::DialogWidget(Owner& owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_owner(owner) {}

void DialogWidget::done(int result) {
    if (m_owner.Ending()) {
        QDialog::done(result);
    } else {
        m_owner.Press(result == QDialog::Accepted ? IDOK : IDCANCEL);
    }
}

void DialogWidget::accept() {
    m_owner.Press(IDOK);
}

void DialogWidget::reject() {
    m_owner.Press(IDCANCEL);
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier;
    if (event->key() == Qt::Key_F1 && plain) {
        m_owner.Help();
        return;
    }
    // Enter from anywhere but a focused push button goes to the template's default button,
    // whichever button had the focus before.
    const bool keypad = event->modifiers() == Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return && plain) ||
        (event->key() == Qt::Key_Enter && (plain || keypad))) {
        m_owner.PressDefault();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape rejects
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The dialog decides in OnCancel whether and how it ends.
    event->ignore();
    if (!m_owner.HasEnded()) {
        m_owner.Press(IDCANCEL);
    }
}

void DialogWidget::paintEvent(QPaintEvent* event) {
    if (!m_owner.Paint(event)) {
        QDialog::paintEvent(event);
    }
}
