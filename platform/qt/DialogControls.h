// The widgets of a dialog template's controls, by window class: "Button" -> QPushButton,
// "Edit" -> QLineEdit, "Static" -> QLabel, "SysTreeView32" -> QTreeView. Each keeps its id in
// the dynamic property "controlId" and carries an accessible name.
#pragma once

#include <QWidget>
#include <span>
#include <vector>

#include "platform/Resources.h"

inline constexpr const char* kControlIdProperty = "controlId";

enum class ControlKind { Button, Edit, Label, Tree, Other };

ControlKind KindOf(const DialogControl& control);
QWidget* CreateControl(const DialogControl& control, QWidget* parent);
// The dialog's font on this system is not the one the template was drawn for: a one-line
// label whose text came out wider than its box does not wrap, and it grows to the right as
// far as the next control on its row allows.
void FitLabels(const std::vector<QWidget*>& widgets, int clientWidth);
// Names the controls for assistive tools: buttons by their text, edit boxes and trees by the
// label on their left (which also becomes the label's buddy) or else by their kind. Labels
// are left to Qt, which names them by their current text.
void NameControls(std::span<const DialogControl> controls, const std::vector<QWidget*>& widgets);
