#include "platform/qt/TreeModel.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/qt/HandlerGuard.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TreeText.h"

TreeModel::TreeModel(TreeStore& store, QObject* parent)
    : QAbstractItemModel(parent), m_store(&store), m_shownEnd(store.ItemCount() + 1) {
    store.SetObserver(this);
}

TreeModel::~TreeModel() {
    if (m_store && m_store->Observer() == this) {
        m_store->SetObserver(nullptr);
    }
}

void TreeModel::StoreGoing() {
    beginResetModel();
    if (m_store && m_store->Observer() == this) {
        m_store->SetObserver(nullptr);
    }
    m_store = nullptr;
    m_shownEnd = 1;
    endResetModel();
}

void TreeModel::ItemsAppended() {
    if (m_publishQueued) {
        return;
    }
    // The view's answer to the news runs from the event loop, outside the command that added
    // the items: a failure there is a command of its own.
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded([this] { Publish(); }); }, Qt::QueuedConnection);
    m_publishQueued = true;
}

void TreeModel::Publish() {
    m_publishQueued = false;
    if (m_store == nullptr || m_store->ItemCount() + 1 == m_shownEnd) {
        return;
    }
    if (m_shownEnd == 1) {
        // From empty a reset is cheapest: the view has nothing to keep.
        beginResetModel();
        m_shownEnd = m_store->ItemCount() + 1;
        endResetModel();
        return;
    }
    // Items are only ever appended, so every shown index keeps its place and expansion.
    emit layoutAboutToBeChanged();
    m_shownEnd = m_store->ItemCount() + 1;
    emit layoutChanged();
}

void TreeModel::AboutToClear() {
    beginResetModel();
}

void TreeModel::Cleared() {
    m_shownEnd = 1;
    m_dataFailed = false;
    endResetModel();
}

TreeStore::ItemId TreeModel::IdOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeStore::ItemId>(index.internalId()) : TreeStore::kTop;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (m_store == nullptr || row < 0 || column != 0) {
        return {};
    }
    const TreeStore::ItemId parentId = IdOf(parent);
    if (static_cast<std::size_t>(row) >= ShownChildren(parentId)) {
        return {};
    }
    return createIndex(row, 0, quintptr{m_store->Child(parentId, static_cast<std::size_t>(row))});
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    const TreeStore::ItemId id = IdOf(child);
    if (m_store == nullptr || !m_store->IsItem(id)) {
        return {};
    }
    const TreeStore::ItemId parentId = m_store->Parent(id);
    if (parentId == TreeStore::kTop) {
        return {};
    }
    return createIndex(static_cast<int>(m_store->Row(parentId)), 0, quintptr{parentId});
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(std::min<std::size_t>(ShownChildren(IdOf(parent)), INT_MAX));
}

int TreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    const TreeStore::ItemId id = IdOf(parent);
    if (m_store == nullptr || id >= m_shownEnd) {
        return false;
    }
    // The children flag promises children: the view offers an expand button before any come.
    return (id != TreeStore::kTop && m_store->ChildrenFlag(id)) || ShownChildren(id) > 0;
}

QString TreeModel::Text(const QModelIndex& index) const {
    if (m_store == nullptr || !index.isValid()) {
        return {};
    }
    return ToQt(m_store->Text(IdOf(index)));
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    if (m_store == nullptr || !index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    // The view asks while it paints, where no box may open: a text that cannot be made shows
    // empty, and the failure is reported afterwards, once for this filling of the tree.
    try {
        return Text(index);
    } catch (...) {
        if (!std::exchange(m_dataFailed, true)) {
            ReportLater(std::current_exception());
        }
        return {};
    }
}

bool TreeModel::StartsWith(TreeStore::ItemId id, const QString& prefix,
                           Qt::CaseSensitivity cs) const {
    const std::string_view text = m_store->Text(id);
    // An item seldom starts like the prefix: most are told apart by their first byte when
    // both are ASCII, and only the rest is decoded, no more of it than the prefix can need.
    if (!text.empty() && prefix.size() > 0 && prefix.front().unicode() < 0x80 &&
        static_cast<unsigned char>(text.front()) < 0x80) {
        const char first = static_cast<char>(prefix.front().unicode());
        const bool same = cs == Qt::CaseSensitive ? text.front() == first
                                                  : QChar::toCaseFolded(char16_t(text.front())) ==
                                                        QChar::toCaseFolded(char16_t(first));
        if (!same) {
            return false;
        }
    }
    // A UTF-16 unit never takes more than four bytes of a multibyte encoding.
    const std::size_t needed = std::min<std::size_t>(text.size(), 4 * std::size_t(prefix.size()));
    return ToQt(text.substr(0, needed)).startsWith(prefix, cs);
}

// Typing reaches here from a key press, where a box may open.
QModelIndexList TreeModel::match(const QModelIndex& start, int role, const QVariant& value,
                                 int hits, Qt::MatchFlags flags) const {
    QModelIndexList found;
    RunGuarded([&] {
        const Qt::MatchFlags kind = flags & Qt::MatchTypeMask;
        if (m_store == nullptr || role != Qt::DisplayRole || kind != Qt::MatchStartsWith ||
            (flags & Qt::MatchRecursive) || value.metaType() != QMetaType::fromType<QString>() ||
            !start.isValid() || start.column() != 0) {
            found = QAbstractItemModel::match(start, role, value, hits, flags);
        } else {
            found = MatchStart(start, value.toString(), hits, flags);
        }
    });
    return found;
}

QModelIndexList TreeModel::MatchStart(const QModelIndex& start, const QString& prefix, int hits,
                                      Qt::MatchFlags flags) const {
    const Qt::CaseSensitivity cs =
        (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QModelIndex parentIndex = start.parent();
    const TreeStore::ItemId parentId = IdOf(parentIndex);
    const std::size_t count = ShownChildren(parentId);
    const auto from = static_cast<std::size_t>(start.row());
    const std::size_t rows = (flags & Qt::MatchWrap) ? count : count - std::min(from, count);
    QModelIndexList found;
    for (std::size_t step = 0; step < rows && (hits < 0 || found.size() < hits); ++step) {
        const std::size_t row = (from + step) % count;
        const TreeStore::ItemId id = m_store->Child(parentId, row);
        if (StartsWith(id, prefix, cs)) {
            found.append(createIndex(static_cast<int>(row), 0, quintptr{id}));
        }
    }
    return found;
}

QString TreeModel::TextWithContents(const QModelIndex& index) const {
    if (m_store == nullptr || !index.isValid()) {
        return {};
    }
    return IndentedText(*m_store, IdOf(index), m_shownEnd);
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this a view expanding everything keeps an entry for every leaf as well; a later
    // burst that gives the item children is published as a layout change, which asks again.
    return hasChildren(index) ? flags : flags | Qt::ItemNeverHasChildren;
}
