// A read-only item model over a TreeStore. The store may grow by many thousands of items in
// one command; the model shows a snapshot (the items that existed when the view was last
// told) and tells the view once per burst, from the event loop, so the view never sees a
// structure it was not told about and is not flooded with one signal per item.
#pragma once

#include <QAbstractItemModel>

#include "platform/TreeStore.h"

class TreeModel : public QAbstractItemModel, private TreeStoreObserver {
    Q_OBJECT

public:
    TreeModel(TreeStore& store, QObject* parent);
    ~TreeModel() override;

    // Brings the view up to date now rather than from the event loop.
    void Publish();
    // The items shown once Publish has run (null once detached), for searches over them all.
    const TreeStore* Store() const { return m_store; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Find by typing asks this once for every expanded branch of the view; it reads the stored
    // bytes instead of making a text object per item. Other searches go the usual way.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    // The item's text as the server gave it; throws when it cannot be made.
    QString Text(const QModelIndex& index) const;
    // The item and everything under it, one item a line, indented by two blanks a level,
    // whatever the view has expanded. A line break inside an item's text is written as \n
    // (and \r), so every item keeps to its line. Keeps the window alive while it works (run
    // it in busy mode); null when the command was left or the tree emptied meanwhile.
    QString TextWithContents(const QModelIndex& index) const;

private:
    void ItemsAppended() override;
    void AboutToClear() override;
    void Cleared() override;
    // The store is going away: show nothing from now on.
    void StoreGoing() override;

    TreeStore::ItemId IdOf(const QModelIndex& index) const;
    std::size_t ShownChildren(TreeStore::ItemId id) const {
        return m_store ? m_store->ChildrenBelow(id, m_shownEnd) : 0;
    }
    QModelIndexList MatchStart(const QModelIndex& start, const QString& prefix, int hits,
                               Qt::MatchFlags flags) const;
    bool StartsWith(TreeStore::ItemId id, const QString& prefix, Qt::CaseSensitivity cs) const;

    TreeStore* m_store;
    std::size_t m_shownEnd = 1;  // ids below this are shown
    bool m_publishQueued = false;
    mutable bool m_dataFailed = false;  // reported once per filling of the tree
};
