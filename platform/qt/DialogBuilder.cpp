#include "platform/qt/DialogBuilder.h"

#include <QPushButton>
#include <vector>

#include "platform/qt/DialogControls.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowStyles.h"

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& dialog) {
    using namespace styles;
    // An application window gets a taskbar entry of its own; a plain dialog may not.
    Qt::WindowFlags flags = (dialog.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((dialog.style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if (dialog.style & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (dialog.style & WS_MINIMIZEBOX) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

BuiltDialog BuildDialog(const DialogTemplate& dialogTemplate, QWidget* window) {
    window->setWindowTitle(ToQt(dialogTemplate.caption));
    const QFont font = DialogFont(dialogTemplate);
    window->setFont(font);
    const DialogBaseUnits units = MeasureBaseUnits(font);
    const QRect frame = DluRectToPixels(dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx,
                                        dialogTemplate.cy, units);
    window->setFixedSize(frame.size());

    BuiltDialog built;
    built.position = frame.topLeft();
    std::vector<QWidget*> widgets;
    QWidget* previousFocusable = nullptr;
    for (const DialogControl& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(control, window);
        widget->setGeometry(DluRectToPixels(control.x, control.y, control.cx, control.cy, units));
        built.controls.emplace(control.id, widget);
        built.inTemplateOrder.emplace_back(control.id, widget);
        widgets.push_back(widget);
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previousFocusable) {
                QWidget::setTabOrder(previousFocusable, widget);
            }
            previousFocusable = widget;
        }
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && button->isDefault() && built.defaultButton == nullptr) {
            built.defaultButton = button;
        }
    }
    FitLabels(widgets, frame.width());
    NameControls(dialogTemplate.controls, widgets);
    return built;
}
