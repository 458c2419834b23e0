// Routes what happens in a dialog's window into the dialog's message map: button clicks,
// Enter, F1, paint and the tree's notifications. Commands, notifications and help are dropped
// while a command runs that began before this window opened; windows the running command
// opens itself work as usual.
#pragma once

#include <map>

#include "platform/Window.h"

class DialogWidget;
class QModelIndex;
class QPaintEvent;
class QPushButton;
class QTreeView;
class QWidget;
struct BuiltDialog;

class CommandRouter {
public:
    CommandRouter(CDialog& dialog, DialogWidget* widget);
    CommandRouter(const CommandRouter&) = delete;
    CommandRouter& operator=(const CommandRouter&) = delete;

    CDialog& Dialog() const { return m_dialog; }
    DialogWidget* Widget() const { return m_widget; }
    QWidget* Control(int id) const;

    void Command(UINT id);
    // Enter: the default button's click, or IDOK when the template names no default button.
    void DefaultCommand();
    LRESULT Notify(UINT id, int code);
    void Help();
    bool Paint(QPaintEvent* event);
    bool PaintAsUsual();
    bool Painting() const { return m_paintEvent != nullptr; }

protected:
    ~CommandRouter() = default;
    // Takes the built controls and connects their clicks and notifications.
    void Route(const BuiltDialog& built);

    CDialog& m_dialog;
    DialogWidget* m_widget;

private:
    void ConnectTree(QTreeView* tree, UINT id);
    void ExpansionChanged(QTreeView* tree, UINT id, const QModelIndex& index, bool expanded);
    bool HeldOff() const;

    std::map<int, QWidget*> m_controls;
    QPushButton* m_defaultButton = nullptr;
    bool m_undoingExpansion = false;
    QPaintEvent* m_paintEvent = nullptr;
};
