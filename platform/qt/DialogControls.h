// The widgets of a dialog template's controls, by window class: "Button" -> QPushButton,
// "Edit" -> QLineEdit, "Static" -> QLabel, "SysTreeView32" -> QTreeView. Only the styles the
// resource script can name are acted on.
#pragma once

#include <QWidget>
#include <span>
#include <vector>

#include "platform/Resources.h"

enum class ControlKind { Button, Edit, Label, Tree, Other };

ControlKind KindOf(const DialogControl& control);
QWidget* CreateControl(const DialogControl& control, QWidget* parent);
// The dialog's font on this system is not the one the template was drawn for: a one-line
// label whose text came out wider than its box does not wrap, and it grows to the right as
// far as the next control on its row allows.
void FitLabels(const std::vector<QWidget*>& widgets, int clientWidth);
// Names the controls for assistive tools where Qt would not: the label on the left of an edit
// box or tree becomes its buddy, which names an edit box for Qt; a tree takes the label's text,
// and either without such a label is named by its kind. Qt names buttons by their text without
// the mnemonic, and labels by their current text, which a status line needs.
void NameControls(std::span<const DialogControl> controls, const std::vector<QWidget*>& widgets);
