#include "platform/qt/WindowHost.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "platform/Busy.h"
#include "platform/WinApp.h"
#include "platform/qt/CommandFailure.h"
#include "platform/qt/DialogControls.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/IconData.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowStyles.h"

namespace {

std::vector<WindowHost*>& OpenHosts() {
    static std::vector<WindowHost*> hosts;
    return hosts;
}

Qt::WindowFlags FlagsFor(const DialogTemplate& dialog) {
    using namespace styles;
    // An application window gets a taskbar entry of its own; a plain dialog may not.
    Qt::WindowFlags flags = (dialog.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((dialog.style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if (dialog.style & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (dialog.style & WS_MINIMIZEBOX) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (dialog.style & WS_MAXIMIZEBOX) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Build(CDialog& dialog, CString& error) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        error = "A dialog cannot be shown before the application has started.";
        return nullptr;
    }
    const DialogTemplate* found = FindDialog(static_cast<int>(dialog.GetTemplateId()));
    if (found == nullptr) {
        error.Format("The program's resources hold no dialog %u.", dialog.GetTemplateId());
        return nullptr;
    }
    return std::unique_ptr<WindowHost>(new WindowHost(dialog, *found));
}

WindowHost* WindowHost::Open(CDialog& dialog, CString& error) {
    if (dialog.m_host) {
        error = "The dialog is open already.";
        return nullptr;
    }
    dialog.m_host = Build(dialog, error);
    return dialog.m_host.get();
}

WindowHost::WindowHost(CDialog& dialog, const DialogTemplate& dialogTemplate)
    : m_dialog(dialog),
      m_widget(new DialogWidget(*this, nullptr, FlagsFor(dialogTemplate))),
      m_centre((dialogTemplate.style & styles::DS_CENTER) != 0),
      m_openedWhileBusy(IsBusy()) {
    m_widget->setWindowTitle(ToQt(dialogTemplate.caption));
    const QFont font = DialogFont(dialogTemplate);
    m_widget->setFont(font);
    const DialogBaseUnits units = MeasureBaseUnits(font);
    const QRect frame = DluRectToPixels(dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx,
                                        dialogTemplate.cy, units);
    m_position = frame.topLeft();
    m_widget->setFixedSize(frame.size());

    std::vector<QWidget*> widgets;
    QWidget* previousFocusable = nullptr;
    for (const DialogControl& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, m_widget);
        widget->setGeometry(DluRectToPixels(control.x, control.y, control.cx, control.cy, units));
        m_controls.emplace(control.id, widget);  // the first of a repeated id wins
        widgets.push_back(widget);
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previousFocusable) {
                QWidget::setTabOrder(previousFocusable, widget);
            }
            previousFocusable = widget;
        }
        const auto id = static_cast<UINT>(control.id);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QObject::connect(button, &QPushButton::clicked, m_widget, [this, id] { Command(id); });
            if (button->isDefault() && m_defaultButton == nullptr) {
                m_defaultButton = button;
            }
        }
        if (auto* tree = qobject_cast<QTreeView*>(widget)) {
            ConnectTree(tree, id);
        }
    }
    FitLabels(widgets, frame.width());
    NameControls(dialogTemplate.controls, widgets);
    m_dialog.m_hWnd = m_widget;
    OpenHosts().push_back(this);
}

WindowHost::~WindowHost() {
    auto& hosts = OpenHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    m_dialog.m_hWnd = nullptr;
    delete m_widget;  // attached control objects let go of their widgets on the way
}

WindowHost* WindowHost::Newest() {
    return OpenHosts().empty() ? nullptr : OpenHosts().back();
}

QWidget* WindowHost::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void WindowHost::InitDialog() {
    BOOL focusFirst = TRUE;
    RunCommand([&] { focusFirst = m_dialog.OnInitDialog(); });
    if (!focusFirst || m_ended) {
        return;
    }
    QWidget* first = m_widget->nextInFocusChain();
    while (first != m_widget &&
           (!(first->focusPolicy() & Qt::TabFocus) || !first->isEnabled() || first->isHidden())) {
        first = first->nextInFocusChain();
    }
    if (first != m_widget) {
        first->setFocus(Qt::TabFocusReason);
    }
}

void WindowHost::Place() {
    if (!m_centre) {
        m_widget->move(m_position);
        return;
    }
    const QScreen* screen =
        m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = m_widget->size();
    m_widget->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void WindowHost::Show() {
    Place();
    m_widget->show();
}

INT_PTR WindowHost::RunModal() {
    if (!m_ended) {
        Place();
        m_widget->exec();
    }
    if (!m_ended) {  // the loop ended without EndDialog: count it as a cancel
        m_ended = true;
        m_endCode = IDCANCEL;
    }
    return m_endCode;
}

void WindowHost::End(int code) {
    m_ended = true;
    m_endCode = code;
    m_ending = true;
    m_widget->done(code);
    m_ending = false;
}

// A press reaches here from a click, a key, a shortcut or an accessibility action alike (the
// last without any input event the busy mode could hold off), so this is where a command that
// would start inside a running one is dropped.
bool WindowHost::HeldOff() const {
    return IsBusy() && !m_openedWhileBusy;
}

void WindowHost::Command(UINT id) {
    if (HeldOff()) {
        return;
    }
    MessageArgs args;
    DispatchCommand(m_dialog, WM_COMMAND, BN_CLICKED, id, args);
}

void WindowHost::DefaultCommand() {
    if (m_defaultButton == nullptr) {
        Command(IDOK);
        return;
    }
    if (m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
        m_defaultButton->click();
    }
}

LRESULT WindowHost::Notify(UINT id, int code) {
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

void WindowHost::Help() {
    if (HeldOff()) {
        return;
    }
    MessageArgs args;
    RunCommand([&] {
        if (m_dialog.Dispatch(WM_COMMAND, 0, ID_HELP, args)) {
            return;
        }
        if (CWinApp* app = AfxGetApp()) {
            app->Dispatch(WM_COMMAND, 0, ID_HELP, args);
        }
    });
}

bool WindowHost::Paint(QPaintEvent* event) {
    m_paintEvent = event;
    MessageArgs args;
    const bool handled = DispatchCommand(m_dialog, WM_PAINT, 0, 0, args);
    m_paintEvent = nullptr;
    return handled;
}

bool WindowHost::PaintAsUsual() {
    if (m_paintEvent == nullptr) {
        return false;
    }
    m_widget->PaintAsUsual(m_paintEvent);
    return true;
}

void WindowHost::ConnectTree(QTreeView* tree, UINT id) {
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
void WindowHost::ExpansionChanged(QTreeView* tree, UINT id, const QModelIndex& index,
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

HICON WindowHost::SetIcon(HICON icon, bool big) {
    HICON& slot = big ? m_bigIcon : m_smallIcon;
    const HICON previous = slot;
    slot = icon;
    QIcon combined = IconOf(m_bigIcon ? m_bigIcon : m_smallIcon);
    if (m_bigIcon && m_smallIcon && m_bigIcon != m_smallIcon) {
        for (const QImage& image : m_smallIcon->images) {
            combined.addPixmap(QPixmap::fromImage(image));
        }
    }
    m_widget->setWindowIcon(combined);
    return previous;
}
