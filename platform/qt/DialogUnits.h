// Dialog units to pixels, as the original platform measures them: the base units are the
// average width of "A".."Z","a".."z" and the height of the dialog's font.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/Resources.h"

struct DialogBaseUnits {
    int x = 0;
    int y = 0;
    bool operator==(const DialogBaseUnits&) const = default;
};

// The template's font on this system: the old dialog fonts become the application's
// sans-serif at the template's size; a family that is installed is used as named.
QFont DialogFont(const DialogTemplate& dialog);
// From the width of the 52 letters and the font's height; 6 x 13 when either gives nothing.
DialogBaseUnits BaseUnitsFrom(int alphabetWidth, int fontHeight);
DialogBaseUnits MeasureBaseUnits(const QFont& font);

// value * numerator / denominator, rounded to nearest with halves away from zero.
int MulDiv(int value, int numerator, int denominator);
int DluToPixelsX(int dlu, DialogBaseUnits units);
int DluToPixelsY(int dlu, DialogBaseUnits units);
QRect DluRectToPixels(int x, int y, int cx, int cy, DialogBaseUnits units);
