// DDX_Text keeps the bytes it last showed: text that the user did not change comes back byte
// for byte, even where the locale cannot decode it.
#include "platform/DataExchange.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <cstdio>

#include "platform/TreeCtrl.h"
#include "platform/Window.h"
#include "platform/qt/Attachment.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TreeActions.h"
#include "platform/qt/TreeModel.h"
#include "platform/qt/WindowHost.h"

namespace {

constexpr const char* kShownBytes = "kvShownBytes";
constexpr const char* kShownText = "kvShownText";

// Only a dialog has controls: UpdateData exchanges nothing for a window without a template.
QWidget* FindControl(CDataExchange* dx, int id) {
    auto* dialog = dynamic_cast<CDialog*>(dx->m_pDlgWnd);
    QWidget* control = dialog && dialog->Host() ? dialog->Host()->Control(id) : nullptr;
    if (control == nullptr) {
        std::fprintf(stderr, "Data exchange: the dialog has no control %d\n", id);
    }
    return control;
}

void Show(QWidget* control, const CString& value) {
    const QString text = ToQt(value);
    control->setProperty(kShownBytes, ToQtBytes(value));
    control->setProperty(kShownText, text);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

CString Read(const QWidget* control) {
    QString text;
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        text = edit->text();
    } else if (auto* label = qobject_cast<const QLabel*>(control)) {
        text = label->text();
    }
    if (text == control->property(kShownText).toString()) {
        return FromQtBytes(control->property(kShownBytes).toByteArray());
    }
    return FromQt(text);
}

// The tree's items in its view, with the tree's own commands.
void ShowTreeInView(CTreeCtrl& control, QTreeView* view) {
    if (auto* old = qobject_cast<TreeModel*>(view->model())) {
        view->setModel(nullptr);
        delete old;
    }
    view->setModel(new TreeModel(control.Store(), view));
    TreeActions::Install(view);
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd != nullptr) {
        return;  // attached once
    }
    QWidget* widget = FindControl(dx, id);
    if (widget == nullptr) {
        return;
    }
    new Attachment(control, widget);
    auto* tree = dynamic_cast<CTreeCtrl*>(&control);
    auto* view = qobject_cast<QTreeView*>(widget);
    if (tree && view) {
        ShowTreeInView(*tree, view);
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    QWidget* control = FindControl(dx, id);
    if (control == nullptr) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        value = Read(control);
    } else {
        Show(control, value);
    }
}
