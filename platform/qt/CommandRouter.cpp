#include "platform/qt/CommandRouter.h"

#include <QPushButton>
#include <QTreeView>

#include "platform/Command.h"
#include "platform/WinApp.h"
#include "platform/qt/CommandGuard.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/DialogWidget.h"

CommandRouter::CommandRouter(CDialog& dialog, DialogWidget* widget)
    : m_dialog(dialog), m_widget(widget) {}

void CommandRouter::Route(const BuiltDialog& built) {
    m_controls = built.controls;
    m_defaultButton = built.defaultButton;
    for (const auto& [controlId, widget] : built.inTemplateOrder) {
        const auto id = static_cast<UINT>(controlId);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QObject::connect(button, &QPushButton::clicked, m_widget, [this, id] { Command(id); });
        }
        if (auto* tree = qobject_cast<QTreeView*>(widget)) {
            ConnectTree(tree, id);
        }
    }
}

QWidget* CommandRouter::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// A command that would start inside a running one is dropped here (platform/Command.h).
bool CommandRouter::HeldOff() const {
    return !MayStartCommand(static_cast<const QWidget*>(m_widget));
}

void CommandRouter::Command(UINT id) {
    if (HeldOff()) {
        return;
    }
    MessageArgs args;
    DispatchCommand(m_dialog, WM_COMMAND, BN_CLICKED, id, args);
}

void CommandRouter::DefaultCommand() {
    if (m_defaultButton == nullptr) {
        Command(IDOK);
        return;
    }
    if (m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
        m_defaultButton->click();
    }
}

LRESULT CommandRouter::Notify(UINT id, int code) {
    if (HeldOff()) {
        return 0;
    }
    NMHDR header;
    header.hwndFrom = Control(static_cast<int>(id));
    header.idFrom = id;
    header.code = code;
    LRESULT result = 0;
    MessageArgs args{&header, &result};
    DispatchCommand(m_dialog, WM_NOTIFY, code, id, args);
    return result;
}

void CommandRouter::Help() {
    if (HeldOff()) {
        return;
    }
    MessageArgs args;
    RunGuarded([&] {
        if (m_dialog.Dispatch(WM_COMMAND, 0, ID_HELP, args)) {
            return;
        }
        if (CWinApp* app = AfxGetApp()) {
            app->Dispatch(WM_COMMAND, 0, ID_HELP, args);
        }
    });
}

bool CommandRouter::Paint(QPaintEvent* event) {
    m_paintEvent = event;
    MessageArgs args;
    const bool handled = DispatchCommand(m_dialog, WM_PAINT, 0, 0, args);
    m_paintEvent = nullptr;
    return handled;
}

bool CommandRouter::PaintAsUsual() {
    if (m_paintEvent == nullptr) {
        return false;
    }
    m_widget->PaintAsUsual(m_paintEvent);
    return true;
}

void CommandRouter::ConnectTree(QTreeView* tree, UINT id) {
    QObject::connect(tree, &QTreeView::expanded, m_widget, [this, tree, id](const QModelIndex& i) {
        ExpansionChanged(tree, id, i, true);
    });
    QObject::connect(tree, &QTreeView::collapsed, m_widget, [this, tree, id](const QModelIndex& i) {
        ExpansionChanged(tree, id, i, false);
    });
    QObject::connect(tree, &QTreeView::clicked, m_widget, [this, id] { Notify(id, NM_CLICK); });
    QObject::connect(tree, &QTreeView::doubleClicked, m_widget,
                     [this, id] { Notify(id, NM_DBLCLK); });
}

// Qt tells only after the fact; a handler that refuses in ITEMEXPANDING gets the change undone.
void CommandRouter::ExpansionChanged(QTreeView* tree, UINT id, const QModelIndex& index,
                                     bool expanded) {
    if (m_undoingExpansion) {
        return;
    }
    if (Notify(id, TVN_ITEMEXPANDINGA) != 0) {
        m_undoingExpansion = true;
        if (expanded) {
            tree->collapse(index);
        } else {
            tree->expand(index);
        }
        m_undoingExpansion = false;
        return;
    }
    Notify(id, TVN_ITEMEXPANDEDA);
}
