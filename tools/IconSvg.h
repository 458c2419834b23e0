// Pixel art as SVG: one rectangle per run of equal opaque pixels in a row, so that the
// scalable icon is the very same drawing as the bitmap it comes from, only larger.
#pragma once

#include <QImage>
#include <string>

// `image` is in QImage::Format_ARGB32.
std::string IconToSvg(const QImage& image);
