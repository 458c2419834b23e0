// The QDialog behind a CDialog. Every way Qt offers to end a dialog (Escape, the close box,
// the window menu, accept/reject/done) is turned into a command for the dialog's message
// map; only the layer's EndDialog really closes it.
#pragma once

#include <QDialog>

class WindowHost;

class DialogWidget : public QDialog {
public:
    DialogWidget(WindowHost& host, QWidget* parent, Qt::WindowFlags flags);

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
    WindowHost& m_host;
};
