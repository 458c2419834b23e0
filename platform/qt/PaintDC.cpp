// CPaintDC paints only from inside the window's paint event; elsewhere it has no device
// context and draws nothing.
#include "platform/PaintDC.h"

#include <QPainter>

#include "platform/Window.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/IconData.h"
#include "platform/qt/WindowHost.h"

namespace {

constexpr int kStandardIconSize = 32;

QPainter* PainterOf(HDC dc) {
    return reinterpret_cast<QPainter*>(dc);
}

}  // namespace

CPaintDC::CPaintDC(CWnd* window) {
    auto* dialog = dynamic_cast<CDialog*>(window);
    if (dialog && dialog->Host() && dialog->Host()->Painting()) {
        m_hDC = reinterpret_cast<HDC>(new QPainter(dialog->Host()->Widget()));
    }
}

CPaintDC::~CPaintDC() {
    delete PainterOf(m_hDC);
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (m_hDC == nullptr || icon == nullptr) {
        return FALSE;
    }
    const QPixmap pixmap = IconOf(icon).pixmap(kStandardIconSize, kStandardIconSize);
    PainterOf(m_hDC)->drawPixmap(x, y, pixmap);
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return kStandardIconSize;
        default:
            return 0;
    }
}
