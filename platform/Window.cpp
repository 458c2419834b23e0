// The window object's own life and its data exchange, which need no widget: a control such as
// CTreeCtrl can then live, and be tested, without the window side.
#include "platform/Window.h"

CWnd::~CWnd() {
    if (m_attachment != nullptr) {
        m_attachment->WindowGoing();
    }
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}
