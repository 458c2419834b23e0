// Drawing of the minimised window: the application icon centred in the client area.
#include "ui/PanelDlg.h"

int CenteredIconOffset(int clientExtent, int iconExtent) {
    return (clientExtent - iconExtent + 1) / 2;  // C++ division rounds toward zero
}

void CPanelDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    const int x = CenteredIconOffset(static_cast<int>(rect.right - rect.left), cxIcon);
    const int y = CenteredIconOffset(static_cast<int>(rect.bottom - rect.top), cyIcon);
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CPanelDlg::OnQueryDragIcon() {
    return m_hIcon;
}
