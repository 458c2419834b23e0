// CWnd and CDialog: the dialog window built from a dialog template in the program's resource
// script. The Qt side lives in platform/qt; nothing here names Qt. A dialog's code gets its
// data exchange and painting with it.
#pragma once

#include <memory>

#include "platform/DataExchange.h"
#include "platform/MessageMap.h"
#include "platform/PaintDC.h"
#include "platform/String.h"
#include "platform/WinTypes.h"

class WindowHost;  // layer private: the widgets behind a window

// Layer private: what ties a window object to its widget, told when the object goes first.
class WindowAttachment {
public:
    virtual void WindowGoing() = 0;

protected:
    ~WindowAttachment() = default;
};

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
    WindowAttachment* m_attachment = nullptr;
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
