// Painting of the minimised window: the icon, placed with the system's icon metrics.
#pragma once

#include "platform/WinTypes.h"

class CWnd;

class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon);

private:
    HDC m_hDC = nullptr;
};

int GetSystemMetrics(int index);
