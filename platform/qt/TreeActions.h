// What users of a tree of information expect beyond browsing it: copying an item or a whole
// branch as indented text, opening and closing the whole tree at once, from the keyboard and
// from a context menu (right click, the Menu key, Shift+F10), and finding an item anywhere in it
// (platform/qt/TreeFind.h). None of it reaches the dialog:
// the commands send no notifications, so the message map sees only what the user browses.
// Each runs as a command: a failure shows one box, and none starts while another command runs.
#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QTreeView;
class TreeFind;

class TreeActions : public QObject {
    Q_OBJECT

public:
    // Lives as long as the view; one set per view.
    static void Install(QTreeView* view);

    // The selected item's text as it is.
    void Copy();
    // The selected item and everything under it as indented text, built in busy mode.
    void CopyWithContents();
    void ExpandAll();
    void CollapseAll();
    // Opens the find field (Ctrl+F).
    void Find();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TreeActions(QTreeView* view);
    QAction* AddAction(const char* name, const QString& text, void (TreeActions::*slot)());
    void ShowMenu(QPoint viewportPosition);
    QPoint KeyboardMenuPosition() const;

    QTreeView* m_view;
    QAction* m_copy;
    QAction* m_copyWithContents;
    TreeFind* m_find;
};
