// A dialog template turned into widgets: the window's kind, title, font and fixed size, and
// its controls placed in dialog units, in tab order, with labels fitted and controls named.
// What the controls do when used is the command router's business.
#pragma once

#include <QPoint>
#include <map>
#include <utility>
#include <vector>

#include "platform/Resources.h"

class QPushButton;
class QWidget;

struct BuiltDialog {
    // The id and widget of every control; by id, the first of a repeated id wins.
    std::vector<std::pair<int, QWidget*>> inTemplateOrder;
    std::map<int, QWidget*> controls;
    QPushButton* defaultButton = nullptr;
    QPoint position;  // where the template puts the window
};

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& dialog);
BuiltDialog BuildDialog(const DialogTemplate& dialogTemplate, QWidget* window);
