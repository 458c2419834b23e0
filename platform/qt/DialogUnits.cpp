#include "platform/qt/DialogUnits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/qt/QtText.h"
#include "platform/qt/WindowStyles.h"

namespace {

// Fonts of the original platform that stand for "the system's dialog font".
bool IsStandInFamily(std::string_view family) {
    static const std::array<const char*, 5> names = {"", "MS Sans Serif", "MS Shell Dlg",
                                                     "MS Shell Dlg 2", "System"};
    for (const char* name : names) {
        if (family == name) {
            return true;
        }
    }
    return false;
}

// What the original platform falls back to when a font gives no usable metrics.
constexpr DialogBaseUnits kFallbackUnits{6, 13};

}  // namespace

QFont DialogFont(const DialogTemplate& dialog) {
    QFont font = QApplication::font();
    if ((dialog.style & styles::DS_SETFONT) == 0 || dialog.fontPointSize <= 0) {
        return font;
    }
    const QString family = ToQt(dialog.fontName);
    if (!IsStandInFamily(dialog.fontName) && QFontDatabase::hasFamily(family)) {
        font.setFamily(family);
    }
    font.setPointSize(dialog.fontPointSize);
    if (dialog.fontWeight > 0) {
        font.setWeight(static_cast<QFont::Weight>(qBound(100, dialog.fontWeight, 900)));
    }
    font.setItalic(dialog.fontItalic);
    return font;
}

DialogBaseUnits BaseUnitsFrom(int alphabetWidth, int fontHeight) {
    // The original platform's own rounding (twice the average, plus one, halved), so that
    // templates come out at the pixel sizes they were laid out for.
    const DialogBaseUnits units{(alphabetWidth / 26 + 1) / 2, fontHeight};
    if (units.x <= 0 || units.y <= 0) {
        return kFallbackUnits;
    }
    return units;
}

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    return BaseUnitsFrom(metrics.horizontalAdvance(QStringLiteral(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
                         metrics.height());
}

int MulDiv(int value, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int DluToPixelsX(int dlu, DialogBaseUnits units) {
    return MulDiv(dlu, units.x, 4);
}
int DluToPixelsY(int dlu, DialogBaseUnits units) {
    return MulDiv(dlu, units.y, 8);
}

QRect DluRectToPixels(int x, int y, int cx, int cy, DialogBaseUnits units) {
    return {DluToPixelsX(x, units), DluToPixelsY(y, units), DluToPixelsX(cx, units),
            DluToPixelsY(cy, units)};
}
