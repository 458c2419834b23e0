// Pixel art as SVG: one rectangle per run of equal opaque pixels in a row, so that the
// scalable icon is the very same drawing as the bitmap it comes from, only larger.
#pragma once

#include <string>

#include "platform/Resources.h"

std::string IconToSvg(const IconImage& image);
