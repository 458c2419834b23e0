// UpdateData's exchange between a dialog's members and its controls: one exchange moves every
// bound control in one direction.
#pragma once

#include "platform/String.h"
#include "platform/WinTypes.h"

class CWnd;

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
