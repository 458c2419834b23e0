#include "platform/qt/TreeFind.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>
#include <vector>

#include "platform/qt/HandlerGuard.h"
#include "platform/qt/TreeModel.h"
#include "platform/qt/TreeSearch.h"

namespace {

Qt::KeyboardModifiers Modifiers(const QKeyEvent* key) {
    return key->modifiers() & ~Qt::KeypadModifier;
}

}  // namespace

TreeFind::TreeFind(QTreeView* view)
    : QObject(view),
      m_view(view),
      m_viewport(view->viewport()),
      m_bar(new QWidget(view->parentWidget() ? view->parentWidget() : view)),
      m_field(new QLineEdit(m_bar)),
      m_notFound(new QLabel(tr("Not found"), m_bar)) {
    m_bar->setObjectName(QStringLiteral("treeFind"));
    m_bar->setAutoFillBackground(true);
    m_field->setObjectName(QStringLiteral("treeFindField"));
    m_field->setAccessibleName(tr("Find"));
    m_field->setPlaceholderText(tr("Find"));
    m_field->setClearButtonEnabled(true);
    // Qt's clear button has no name of its own: a screen reader would say only "button".
    for (QToolButton* clear : m_field->findChildren<QToolButton*>()) {
        clear->setAccessibleName(tr("Clear"));
    }
    m_notFound->setObjectName(QStringLiteral("treeFindNotFound"));
    m_notFound->hide();
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_notFound);
    m_bar->hide();
    if (m_bar->parentWidget() != m_view) {
        QWidget::setTabOrder(m_view, m_field);
    }
    connect(m_field, &QLineEdit::textEdited, this, [this] { Search(From::current); });
    m_field->installEventFilter(this);
    m_view->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

void TreeFind::Open() {
    RunPress(m_view->window(), [this] {
        Place();
        m_bar->show();
        m_bar->raise();
        m_field->setFocus(Qt::ShortcutFocusReason);
        m_field->selectAll();
    });
}

void TreeFind::FindNext() {
    Search(From::next);
}

void TreeFind::FindPrevious() {
    Search(From::previous);
}

void TreeFind::Search(From from) {
    RunPress(m_view->window(), [this, from] {
        auto* model = qobject_cast<TreeModel*>(m_view->model());
        if (m_field->text().isEmpty() || model == nullptr || model->Store() == nullptr) {
            ShowOutcome(true);
            if (from != From::current && !m_bar->isVisible()) {
                Open();  // F3 before anything was looked for
            }
            return;
        }
        model->Publish();  // items still on their way to the view count too
        const TreeStore& store = *model->Store();
        const QModelIndex current = m_view->currentIndex();
        const TreeStore::ItemId start = current.isValid()
                                            ? static_cast<TreeStore::ItemId>(current.internalId())
                                            : TreeStore::kTop;
        const TreeStore::ItemId found =
            FindItem(store, start, from == From::current,
                     from == From::previous ? SearchDirection::backward : SearchDirection::forward,
                     TextMatcher(m_field->text()));
        if (found != TreeStore::kTop) {
            Select(store, found);
        } else if (!m_bar->isVisible()) {
            Open();  // F3 from the tree: the field says that nothing matched
        }
        ShowOutcome(found != TreeStore::kTop);
    });
}

// Opens the found item's branches top down, then makes it current and selected the way a click
// does, so that the view tells assistive technologies as it does for a click. Like the tree's
// other actions it sends the dialog no notifications: the branches open quietly.
void TreeFind::Select(const TreeStore& store, TreeStore::ItemId id) {
    std::vector<TreeStore::ItemId> path;
    for (TreeStore::ItemId at = id; at != TreeStore::kTop; at = store.Parent(at)) {
        path.push_back(at);
    }
    QModelIndex index;
    {
        const QSignalBlocker quiet(m_view);
        for (auto at = path.rbegin(); at != path.rend(); ++at) {
            if (index.isValid() && !m_view->isExpanded(index)) {
                m_view->expand(index);
            }
            index = m_view->model()->index(static_cast<int>(store.Row(*at)), 0, index);
        }
    }
    m_view->setCurrentIndex(index);
    ScrollIntoView(index);
}

// Not under the field, which covers the bottom of the tree.
void TreeFind::ScrollIntoView(const QModelIndex& index) {
    m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
    if (!m_bar->isVisible()) {
        return;
    }
    const int barTop = m_viewport->mapFrom(m_bar->parentWidget(), m_bar->pos()).y();
    if (m_view->visualRect(index).bottom() >= barTop) {
        m_view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
}

// A tinted field and a note beside it; a screen reader reads the note as the field's
// description.
void TreeFind::ShowOutcome(bool found) {
    if (found == m_notFound->isHidden()) {
        return;
    }
    m_notFound->setVisible(!found);
    m_field->setAccessibleDescription(found ? QString() : m_notFound->text());
    if (found) {
        m_field->setPalette(QPalette());
    } else {
        QPalette tinted = m_field->palette();
        tinted.setColor(QPalette::Base, QColor(255, 214, 214));
        tinted.setColor(QPalette::Text, Qt::black);
        m_field->setPalette(tinted);
    }
}

void TreeFind::Close() {
    m_view->setFocus(Qt::OtherFocusReason);
    m_bar->hide();
}

// Over the bottom of the rows, leaving the tree's frame and scroll bars clear.
void TreeFind::Place() {
    const int height = m_bar->sizeHint().height();
    QWidget* rows = m_viewport;
    const QRect area(rows->mapTo(m_bar->parentWidget(), QPoint(0, 0)), rows->size());
    m_bar->setGeometry(area.left(), area.bottom() - height + 1, area.width(), height);
}

bool TreeFind::FieldKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = Modifiers(key);
    const bool plain = modifiers == Qt::NoModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            if (plain || shift) {
                Search(plain ? From::next : From::previous);
                return true;
            }
            return false;
        case Qt::Key_Escape:
            if (plain) {
                Close();
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Enter and Escape in the field stop here: the dialog would take them for its default button
// and for its own end.
bool TreeFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        return FieldKey(static_cast<QKeyEvent*>(event));
    }
    if (watched == m_viewport) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            Place();
        }
    } else if (watched == m_view) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = Modifiers(key);
            if (key->key() == Qt::Key_F3 &&
                (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
                Search(modifiers == Qt::NoModifier ? From::next : From::previous);
                return true;
            }
        } else if (event->type() == QEvent::Move) {
            Place();
        }
    }
    return QObject::eventFilter(watched, event);
}
