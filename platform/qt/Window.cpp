#include "platform/Window.h"

#include <QWidget>

#include "platform/WinApp.h"
#include "platform/qt/Attachment.h"
#include "platform/qt/IconData.h"
#include "platform/qt/WindowHost.h"

namespace {

WindowHost* HostOf(CWnd* window) {
    auto* dialog = dynamic_cast<CDialog*>(window);
    return dialog ? dialog->Host() : nullptr;
}

// Show commands that would hide the window or give a fixed-size window a new size are not
// offered: they would end the modal loop or fight the template's size.
void ApplyShowCommand(QWidget* widget, UINT showCmd) {
    switch (showCmd) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case 7:  // SW_SHOWMINNOACTIVE
            widget->showMinimized();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case 5:  // SW_SHOW
            widget->showNormal();
            break;
        default:
            break;
    }
}

}  // namespace

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETICON) {
        return reinterpret_cast<LRESULT>(
            SetIcon(reinterpret_cast<HICON>(lParam), wParam == ICON_BIG ? TRUE : FALSE));
    }
    return 0;  // WM_ICONERASEBKGND: the minimised window has no background of its own here
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    if (WindowHost* host = HostOf(this)) {
        return host->SetIcon(icon, bigIcon != FALSE);
    }
    if (QWidget* widget = WidgetOf(this)) {
        widget->setWindowIcon(IconOf(icon));
    }
    return nullptr;
}

BOOL CWnd::IsIconic() const {
    const QWidget* widget = WidgetOf(this);
    return widget && widget->isMinimized() ? TRUE : FALSE;
}

void CWnd::GetClientRect(RECT* rect) const {
    const QWidget* widget = WidgetOf(this);
    *rect = RECT{};
    if (widget) {
        rect->right = widget->width();
        rect->bottom = widget->height();
    }
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    const QWidget* widget = WidgetOf(this);
    if (widget == nullptr) {
        return FALSE;
    }
    placement->flags = 0;
    placement->showCmd = widget->isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    QRect normal = widget->normalGeometry();
    if (!normal.isValid()) {
        normal = widget->geometry();
    }
    placement->rcNormalPosition = RECT{normal.left(), normal.top(), normal.left() + normal.width(),
                                       normal.top() + normal.height()};
    return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) {
    QWidget* widget = WidgetOf(this);
    if (widget == nullptr) {
        return FALSE;
    }
    const RECT& r = placement->rcNormalPosition;
    const QRect normal(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    if (normal.isValid() && normal != widget->geometry() && !widget->isMinimized()) {
        widget->setGeometry(normal);
    }
    ApplyShowCommand(widget, placement->showCmd);
    return TRUE;
}

LRESULT CWnd::Default() {
    if (WindowHost* host = HostOf(this)) {
        host->PaintAsUsual();
    }
    return 0;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* /*parent*/) : m_templateId(templateId) {}

CDialog::~CDialog() {
    m_host.reset();
}

INT_PTR CDialog::DoModal() {
    CString error;
    WindowHost* host = WindowHost::Open(*this, error);
    if (host == nullptr) {
        AfxMessageBox(error, MB_OK | MB_ICONSTOP);
        return -1;
    }
    host->InitDialog();
    const INT_PTR code = host->RunModal();
    m_host.reset();
    return code;
}

void CDialog::EndDialog(int result) {
    if (m_host) {
        m_host->End(result);
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
