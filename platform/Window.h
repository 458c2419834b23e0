// CWnd, CDialog and data exchange: the dialog window built from a dialog template in the
// program's resource script. The Qt side lives in platform/qt; nothing here names Qt.
#pragma once

#include <memory>

#include "platform/MessageMap.h"
#include "platform/String.h"
#include "platform/WinTypes.h"

class CDataExchange;
class WindowHost;  // layer private: the widgets behind a window

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // TRUE: controls to members; FALSE: members to controls; both through DoDataExchange.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Handles WM_SETICON and WM_ICONERASEBKGND; other messages give 0.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    HICON SetIcon(HICON icon, BOOL bigIcon);
    BOOL IsIconic() const;
    void GetClientRect(RECT* rect) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    // The default processing of the message being handled (painting as usual).
    LRESULT Default();

    void* GetSafeHwnd() const { return m_hWnd; }

protected:
    virtual void DoDataExchange(CDataExchange* dx);

public:                      // layer internals
    void* m_hWnd = nullptr;  // the widget behind this window, when there is one
    friend class WindowHost;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window from the template, runs OnInitDialog and the modal loop until
    // EndDialog; returns the code given to EndDialog.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    UINT GetTemplateId() const { return m_templateId; }
    WindowHost* Host() const { return m_host.get(); }

protected:
    virtual BOOL OnInitDialog();  // pushes the members into the controls
    virtual void OnOK();          // pulls the controls, ends with IDOK
    virtual void OnCancel();      // ends with IDCANCEL, pulls nothing

    DECLARE_MESSAGE_MAP()

private:
    friend class WindowHost;
    UINT m_templateId;
    std::unique_ptr<WindowHost> m_host;
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Attaches a control object to the dialog's control with the given id (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Copies between a control's text and a string, in the direction of the exchange.
void DDX_Text(CDataExchange* dx, int id, CString& value);

// Painting of the minimised window.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon);

private:
    CWnd* m_window;
    HDC m_hDC = nullptr;
};

int GetSystemMetrics(int index);
