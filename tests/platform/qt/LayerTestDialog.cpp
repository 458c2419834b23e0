#include "LayerTestDialog.h"

#include <cerrno>

#include "platform/Files.h"

BEGIN_MESSAGE_MAP(LayerTestBase, CDialog)
ON_BN_CLICKED(IDC_BASE_ONLY, OnBaseOnly)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(LayerTestDialog, LayerTestBase)
ON_WM_PAINT()
ON_WM_QUERYENDSESSION()
ON_BN_CLICKED(IDC_MAPPED, OnMapped)
ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
ON_BN_CLICKED(IDC_FAIL, OnFail)
ON_NOTIFY(TVN_ITEMEXPANDINGA, IDC_TREE, OnTreeNotify)
ON_NOTIFY(TVN_ITEMEXPANDEDA, IDC_TREE, OnTreeNotify)
ON_NOTIFY(NM_CLICK, IDC_TREE, OnTreeNotify)
ON_NOTIFY(NM_DBLCLK, IDC_TREE, OnTreeNotify)
END_MESSAGE_MAP()

void LayerTestDialog::DoDataExchange(CDataExchange* dx) {
    if (attachTree) {
        DDX_Control(dx, IDC_TREE, m_tree);
    }
    DDX_Text(dx, IDC_NAME, m_strName);
    DDX_Text(dx, IDC_STATUS, m_strStatus);
}

BOOL LayerTestDialog::OnInitDialog() {
    ++initCalls;
    CDialog::OnInitDialog();
    if (endInInit) {
        EndDialog(IDCANCEL);
    }
    return TRUE;
}

void LayerTestDialog::OnOK() {
    ++okCalls;
    CDialog::OnOK();
}

void LayerTestDialog::OnCancel() {
    ++cancelCalls;
    CDialog::OnCancel();
}

void LayerTestDialog::OnFail() {
    throw CFileException(CFileException::diskFull, ENOSPC, "/nowhere/settings.txt");
}

void LayerTestDialog::OnPaint() {
    ++paints;
    if (paintIcon == nullptr) {
        Default();
        return;
    }
    CPaintDC dc(this);
    dc.DrawIcon(4, 4, paintIcon);
}

BOOL LayerTestDialog::OnQueryEndSession() {
    ++endSessionQueries;
    return endSessionAnswer;
}

void LayerTestDialog::OnTreeNotify(NMHDR* header, LRESULT* result) {
    notifications.push_back(*header);
    *result = header->code == TVN_ITEMEXPANDINGA ? expandingAnswer : 0;
}
