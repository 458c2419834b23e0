// The widgets behind one CDialog: built from its template, routing clicks, keys, paint and
// tree notifications into the dialog's message map, and ending only through EndDialog.
#pragma once

#include <QPoint>
#include <map>
#include <memory>

#include "platform/Resources.h"
#include "platform/Window.h"

class DialogWidget;
class QModelIndex;
class QPaintEvent;
class QPushButton;
class QTreeView;
class QWidget;

class WindowHost {
public:
    // Null (with `error` set) when there is no QApplication or the template is missing.
    static std::unique_ptr<WindowHost> Build(CDialog& dialog, CString& error);
    // Builds the dialog's window and gives it to the dialog; null when it has one already or
    // Build failed.
    static WindowHost* Open(CDialog& dialog, CString& error);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    CDialog& Dialog() const { return m_dialog; }
    DialogWidget* Widget() const { return m_widget; }
    QWidget* Control(int id) const;

    // Runs OnInitDialog and, when it asks for it, focuses the first control in tab order.
    void InitDialog();
    // Shows the window at its place without a modal loop.
    void Show();
    // The modal loop, unless EndDialog came first; returns the code given to EndDialog.
    INT_PTR RunModal();
    void End(int code);
    bool HasEnded() const { return m_ended; }
    int EndCode() const { return m_endCode; }
    bool Ending() const { return m_ending; }

    // Commands, notifications and help are dropped while a command runs that began before this
    // window opened; windows the running command opens itself work as usual.
    void Command(UINT id);
    // Enter: the default button's click, or IDOK when the template names no default button.
    void DefaultCommand();
    LRESULT Notify(UINT id, int code);
    void Help();
    bool Paint(QPaintEvent* event);
    bool PaintAsUsual();
    bool Painting() const { return m_paintEvent != nullptr; }
    HICON SetIcon(HICON icon, bool big);

    // The most recently built dialog that still has its window, or null.
    static WindowHost* Newest();

private:
    WindowHost(CDialog& dialog, const DialogTemplate& dialogTemplate);
    void BuildControls(const DialogTemplate& dialogTemplate);
    void ConnectTree(QTreeView* tree, UINT id);
    void ExpansionChanged(QTreeView* tree, UINT id, const QModelIndex& index, bool expanded);
    bool HeldOff() const;
    void Place();

    CDialog& m_dialog;
    DialogWidget* m_widget = nullptr;
    std::map<int, QWidget*> m_controls;
    QPushButton* m_defaultButton = nullptr;
    bool m_centre = false;
    bool m_openedWhileBusy = false;
    QPoint m_position;
    bool m_ended = false;
    bool m_ending = false;
    int m_endCode = IDCANCEL;
    bool m_undoingExpansion = false;
    QPaintEvent* m_paintEvent = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};
