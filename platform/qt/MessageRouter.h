// Routes what happens in a dialog's window into the dialog's message map: button clicks,
// Enter, F1, paint and the tree's notifications. Presses (clicks, notifications, help) go
// through the one door of platform/qt/HandlerGuard.h: they are dropped while a command runs
// that began before this window opened; windows the running command opens itself work as
// usual.
#pragma once

#include <map>

#include "platform/Window.h"
#include "platform/qt/DialogWidget.h"

class QModelIndex;
class QPaintEvent;
class QPushButton;
class QTreeView;
class QWidget;
struct BuiltDialog;

class MessageRouter : public DialogWidget::Owner {
public:
    MessageRouter(CDialog& dialog, DialogWidget* widget);
    MessageRouter(const MessageRouter&) = delete;
    MessageRouter& operator=(const MessageRouter&) = delete;

    CDialog& Dialog() const { return m_dialog; }
    DialogWidget* Widget() const { return m_widget; }
    QWidget* Control(int id) const;

    // WM_COMMAND for control `id` (a button's click, or IDOK and IDCANCEL for the ways a
    // dialog is ended).
    void Press(UINT id) override;
    // Enter: the default button's click, or IDOK when the template names no default button.
    void PressDefault() override;
    LRESULT Notify(UINT id, int code);
    void Help() override;
    bool Paint(QPaintEvent* event) override;
    bool PaintAsUsual();
    bool Painting() const { return m_paintEvent != nullptr; }

protected:
    ~MessageRouter() = default;
    // Takes the built controls and connects their clicks and notifications.
    void Route(const BuiltDialog& built);

    CDialog& m_dialog;
    DialogWidget* m_widget;

private:
    void ConnectTree(QTreeView* tree, UINT id);
    void ExpansionChanged(QTreeView* tree, UINT id, const QModelIndex& index, bool expanded);

    std::map<int, QWidget*> m_controls;
    QPushButton* m_defaultButton = nullptr;
    bool m_undoingExpansion = false;
    QPaintEvent* m_paintEvent = nullptr;
};
