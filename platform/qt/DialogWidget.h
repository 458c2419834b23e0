// The QDialog behind a CDialog. Every way Qt offers to end a dialog (Escape, the close box,
// the window menu, accept/reject/done) is turned into a press for the dialog's message map;
// only the layer's EndDialog really closes it. The widget knows its owner only through the
// small interface below, so that the window it belongs to (platform/qt/WindowHost.h) is built
// on the widget and never the other way round.
#pragma once

#include <QDialog>

#include "platform/WinTypes.h"

class DialogWidget : public QDialog {
public:
    // What the widget hands on, and what it asks before it closes.
    class Owner {
    public:
        virtual void Press(UINT id) = 0;
        virtual void PressDefault() = 0;
        virtual void Help() = 0;
        // False when the message map has no painting of its own.
        virtual bool Paint(QPaintEvent* event) = 0;
        virtual bool HasEnded() const = 0;
        // True only while EndDialog closes the widget.
        virtual bool Ending() const = 0;

    protected:
        ~Owner() = default;
    };

    DialogWidget(Owner& owner, QWidget* parent, Qt::WindowFlags flags);

    void done(int result) override;
    void accept() override;
    void reject() override;
    // Qt's own painting, for CWnd::Default.
    void PaintAsUsual(QPaintEvent* event) { QDialog::paintEvent(event); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Owner& m_owner;
};
