// Finding an item anywhere in the tree, collapsed branches included: Ctrl+F (or "Find…" in the
// context menu) opens a find field over the bottom of the tree. As the user types, the first
// item from the current one on whose text contains the typed text is selected, its branches
// opened and scrolled into view; Enter and F3 go on to the next match, Shift with either to the
// previous one, wrapping around at the ends. F3 and Shift+F3 also work from the tree, with the
// last text. Escape closes the field, keeps the found item selected and goes back to the tree
// without reaching the dialog. Like the tree's other actions, no find starts inside a command.
#pragma once

#include <QObject>

#include "platform/TreeStore.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTreeView;
class QWidget;

class TreeFind : public QObject {
    Q_OBJECT

public:
    // Lives as long as the view; its field sits in the view's parent.
    explicit TreeFind(QTreeView* view);

    // Shows the field with its last text selected and gives it the focus; nothing moves yet.
    void Open();
    void FindNext();
    void FindPrevious();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class From { current, next, previous };

    void Search(From from);
    void Select(const TreeStore& store, TreeStore::ItemId id);
    void ScrollIntoView(const QModelIndex& index);
    void ShowOutcome(bool found);
    void Close();
    void Place();
    bool FieldKey(const QKeyEvent* key);

    QTreeView* m_view;
    // Kept apart: the view's events still reach the filter while the view is being destroyed,
    // when it can no longer be asked for its viewport.
    QWidget* m_viewport;
    QWidget* m_bar;
    QLineEdit* m_field;
    QLabel* m_notFound;
};
