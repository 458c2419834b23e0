#include "platform/qt/MessageRouter.h"

#include <QPushButton>
#include <QTreeView>

#include "platform/Command.h"
#include "platform/WinApp.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/HandlerGuard.h"

MessageRouter::MessageRouter(CDialog& dialog, DialogWidget* widget)
    : m_dialog(dialog), m_widget(widget) {}

void MessageRouter::Route(const BuiltDialog& built) {
    m_controls = built.controls;
    m_defaultButton = built.defaultButton;
    for (const auto& [controlId, widget] : built.inTemplateOrder) {
        const auto id = static_cast<UINT>(controlId);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QObject::connect(button, &QPushButton::clicked, m_widget, [this, id] { Press(id); });
        }
        if (auto* tree = qobject_cast<QTreeView*>(widget)) {
            ConnectTree(tree, id);
        }
    }
}

QWidget* MessageRouter::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void MessageRouter::Press(UINT id) {
    RunPress(m_widget, [&] {
        MessageArgs args;
        m_dialog.Dispatch(WM_COMMAND, BN_CLICKED, id, args);
    });
}

void MessageRouter::PressDefault() {
    if (m_defaultButton == nullptr) {
        Press(IDOK);
        return;
    }
    if (m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
        m_defaultButton->click();
    }
}

LRESULT MessageRouter::Notify(UINT id, int code) {
    LRESULT result = 0;
    RunPress(m_widget, [&] {
        NMHDR header;
        header.hwndFrom = Control(static_cast<int>(id));
        header.idFrom = id;
        header.code = code;
        MessageArgs args{&header, &result};
        m_dialog.Dispatch(WM_NOTIFY, code, id, args);
    });
    return result;
}

void MessageRouter::Help() {
    RunPress(m_widget, [&] {
        MessageArgs args;
        if (m_dialog.Dispatch(WM_COMMAND, 0, ID_HELP, args)) {
            return;
        }
        if (CWinApp* app = AfxGetApp()) {
            app->Dispatch(WM_COMMAND, 0, ID_HELP, args);
        }
    });
}

bool MessageRouter::Paint(QPaintEvent* event) {
    m_paintEvent = event;
    MessageArgs args;
    const bool handled = DispatchToHandler(m_dialog, WM_PAINT, 0, 0, args);
    m_paintEvent = nullptr;
    return handled;
}

bool MessageRouter::PaintAsUsual() {
    if (m_paintEvent == nullptr) {
        return false;
    }
    m_widget->PaintAsUsual(m_paintEvent);
    return true;
}

void MessageRouter::ConnectTree(QTreeView* tree, UINT id) {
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
void MessageRouter::ExpansionChanged(QTreeView* tree, UINT id, const QModelIndex& index,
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
