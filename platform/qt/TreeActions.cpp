#include "platform/qt/TreeActions.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeView>

#include "platform/Command.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/TreeFind.h"
#include "platform/qt/TreeModel.h"

namespace {

QModelIndex SelectedItem(const QTreeView* view) {
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        const QModelIndexList selected = selection->selectedIndexes();
        if (!selected.isEmpty()) {
            return selected.first();
        }
    }
    return view->currentIndex();
}

}  // namespace

void TreeActions::Install(QTreeView* view) {
    if (view->findChild<TreeActions*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        new TreeActions(view);
    }
}

TreeActions::TreeActions(QTreeView* view) : QObject(view), m_view(view) {
    m_copy = AddAction("copy", tr("Copy"), &TreeActions::Copy);
    m_copy->setShortcuts(QKeySequence::Copy);  // every binding of the platform, not just Ctrl+C
    m_copyWithContents =
        AddAction("copyWithContents", tr("Copy with contents"), &TreeActions::CopyWithContents);
    AddAction("expandAll", tr("Expand all"), &TreeActions::ExpandAll);
    AddAction("collapseAll", tr("Collapse all"), &TreeActions::CollapseAll);
    m_find = new TreeFind(view);
    AddAction("find", tr("Find…"), &TreeActions::Find)->setShortcuts(QKeySequence::Find);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TreeActions::ShowMenu);
    m_view->installEventFilter(this);
}

QAction* TreeActions::AddAction(const char* name, const QString& text,
                                void (TreeActions::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    // Shortcuts work only while the tree has the focus, never against the dialog's buttons.
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, slot);
    m_view->addAction(action);
    return action;
}

void TreeActions::Copy() {
    RunPress(m_view->window(), [this] {
        const QModelIndex item = SelectedItem(m_view);
        auto* model = qobject_cast<TreeModel*>(m_view->model());
        if (item.isValid() && model) {
            QGuiApplication::clipboard()->setText(model->Text(item));
        }
    });
}

// A million items make a text of some hundred MB: it is built once, straight into the string
// the clipboard then shares, while the window goes on painting. Escape or the close box
// leave it and the clipboard keeps what it had.
void TreeActions::CopyWithContents() {
    RunPress(m_view->window(), [this] {
        const QModelIndex item = SelectedItem(m_view);
        auto* model = qobject_cast<TreeModel*>(m_view->model());
        if (!item.isValid() || model == nullptr) {
            return;
        }
        const BusyScope busy(Leaving::byUser);
        const QString text = model->TextWithContents(item);
        if (!text.isNull()) {
            QGuiApplication::clipboard()->setText(text);
        }
    });
}

// The view's own expand and collapse signals would each reach the dialog as notifications;
// for the whole tree at once they are held back, which also keeps a million items quick.
void TreeActions::ExpandAll() {
    RunPress(m_view->window(), [this] {
        const QSignalBlocker quiet(m_view);
        m_view->expandAll();
    });
}

void TreeActions::CollapseAll() {
    RunPress(m_view->window(), [this] {
        const QSignalBlocker quiet(m_view);
        m_view->collapseAll();
    });
}

void TreeActions::Find() {
    RunPress(m_view->window(), [this] { m_find->Open(); });
}

void TreeActions::ShowMenu(QPoint viewportPosition) {
    RunPress(m_view->window(), [this, viewportPosition] {
        const bool onItem = SelectedItem(m_view).isValid();
        m_copy->setEnabled(onItem);
        m_copyWithContents->setEnabled(onItem);
        QMenu menu(m_view);
        menu.addActions(m_view->actions());
        menu.exec(m_view->viewport()->mapToGlobal(viewportPosition));
    });
    // The shortcut stays live outside the menu, where the selection is checked when it fires.
    m_copy->setEnabled(true);
    m_copyWithContents->setEnabled(true);
}

QPoint TreeActions::KeyboardMenuPosition() const {
    const QRect item = m_view->visualRect(SelectedItem(m_view));
    if (item.isValid() && m_view->viewport()->rect().intersects(item)) {
        return item.bottomLeft();
    }
    return m_view->viewport()->rect().center();
}

// The Menu key and Shift+F10 open the menu at the selected item, as they do in other trees.
bool TreeActions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
            (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
            RunPress(m_view->window(), [this] { ShowMenu(KeyboardMenuPosition()); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
