#include "platform/qt/DialogControls.h"

#include <strings.h>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <limits>

#include "platform/qt/QtText.h"
#include "platform/qt/WindowStyles.h"

namespace {

bool ClassIs(const DialogControl& control, const char* name) {
    return strcasecmp(control.windowClass, name) == 0;
}

// Enter on a focused push button clicks that button; the dialog's default button stays the
// template's, so Enter anywhere else always reaches it.
class DialogButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
        } else {
            QPushButton::keyPressEvent(event);
        }
    }
};

QWidget* CreateButton(const DialogControl& control, QWidget* parent) {
    auto* button = new DialogButton(ToQt(control.text), parent);
    button->setAutoDefault(false);
    if ((control.style & styles::BS_TYPEMASK) == styles::BS_DEFPUSHBUTTON) {
        button->setDefault(true);
    }
    return button;
}

QWidget* CreateEdit(const DialogControl& control, QWidget* parent) {
    auto* edit = new QLineEdit(ToQt(control.text), parent);
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QWidget* CreateLabel(const DialogControl& control, QWidget* parent) {
    auto* label = new QLabel(ToQt(control.text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* CreateTree(const DialogControl& control, QWidget* parent) {
    auto* tree = new QTreeView(parent);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated((control.style & styles::TVS_LINESATROOT) != 0);
    tree->setItemsExpandable(true);
    tree->setUniformRowHeights(true);  // keeps very long trees quick to lay out
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragEnabled(false);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAnimated(false);
    return tree;
}

QString WithoutMnemonics(QString text) {
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

bool OverlapsVertically(const DialogControl& a, const DialogControl& b) {
    return a.y < b.y + b.cy && b.y < a.y + a.cy;
}

// The static text that ends nearest to the control's left edge on the same row.
int LabelOnTheLeft(std::span<const DialogControl> controls, std::size_t index) {
    const DialogControl& target = controls[index];
    int best = -1;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogControl& candidate = controls[i];
        if (KindOf(candidate) != ControlKind::Label || *candidate.text == '\0') {
            continue;
        }
        if (candidate.x + candidate.cx > target.x + 2 || !OverlapsVertically(candidate, target)) {
            continue;
        }
        if (best < 0 || candidate.x + candidate.cx > controls[best].x + controls[best].cx) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

QString KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return QStringLiteral("Edit box");
        case ControlKind::Tree:
            return QStringLiteral("Tree view");
        default:
            return QStringLiteral("Control");
    }
}

// Where the free room to the right of `label` ends: the nearest control on its row.
int RoomToTheRight(const QWidget* label, const std::vector<QWidget*>& widgets, int clientWidth) {
    const QRect box = label->geometry();
    int limit = clientWidth;
    for (const QWidget* other : widgets) {
        const QRect rect = other->geometry();
        if (other == label || rect.left() < box.right() || rect.bottom() < box.top() ||
            rect.top() > box.bottom()) {
            continue;
        }
        limit = std::min(limit, rect.left() - 1);
    }
    return limit - box.left();
}

}  // namespace

void FitLabels(const std::vector<QWidget*>& widgets, int clientWidth) {
    for (QWidget* widget : widgets) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label == nullptr) {
            continue;
        }
        const QFontMetrics metrics(label->font());
        if (label->height() >= 2 * metrics.lineSpacing()) {
            continue;  // room for wrapped lines: keep the platform's wrapping
        }
        label->setWordWrap(false);
        const int needed = metrics.horizontalAdvance(label->text()) + 1;
        if (needed > label->width()) {
            label->resize(std::min(needed, RoomToTheRight(label, widgets, clientWidth)),
                          label->height());
        }
    }
}

ControlKind KindOf(const DialogControl& control) {
    if (ClassIs(control, "Button")) {
        return ControlKind::Button;
    }
    if (ClassIs(control, "Edit")) {
        return ControlKind::Edit;
    }
    if (ClassIs(control, "Static")) {
        return ControlKind::Label;
    }
    if (ClassIs(control, "SysTreeView32")) {
        return ControlKind::Tree;
    }
    return ControlKind::Other;
}

QWidget* CreateControl(const DialogControl& control, QWidget* parent) {
    QWidget* widget = nullptr;
    switch (KindOf(control)) {
        case ControlKind::Button:
            widget = CreateButton(control, parent);
            break;
        case ControlKind::Edit:
            widget = CreateEdit(control, parent);
            break;
        case ControlKind::Label:
            widget = CreateLabel(control, parent);
            break;
        case ControlKind::Tree:
            widget = CreateTree(control, parent);
            break;
        case ControlKind::Other:
            widget = new QWidget(parent);
            break;
    }
    widget->setObjectName(QStringLiteral("control%1").arg(control.id));
    const bool focusable = KindOf(control) != ControlKind::Label;
    if (focusable) {
        widget->setFocusPolicy((control.style & styles::WS_TABSTOP) ? Qt::StrongFocus
                                                                    : Qt::ClickFocus);
    }
    widget->setVisible((control.style & styles::WS_VISIBLE) != 0);
    return widget;
}

void NameControls(std::span<const DialogControl> controls, const std::vector<QWidget*>& widgets) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlKind kind = KindOf(controls[i]);
        if (kind == ControlKind::Label || kind == ControlKind::Button) {
            continue;
        }
        const int label = LabelOnTheLeft(controls, i);
        if (label < 0) {
            widgets[i]->setAccessibleName(KindName(kind));
            continue;
        }
        if (auto* buddy = qobject_cast<QLabel*>(widgets[label])) {
            buddy->setBuddy(widgets[i]);
        }
        if (kind != ControlKind::Edit) {  // Qt names an edit box by its buddy, a tree not
            widgets[i]->setAccessibleName(WithoutMnemonics(ToQt(controls[label].text)));
        }
    }
}
