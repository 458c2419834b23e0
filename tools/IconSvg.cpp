#include "tools/IconSvg.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::uint32_t Alpha(std::uint32_t argb) {
    return argb >> 24;
}

std::string Rect(int x, int y, int width, std::uint32_t argb) {
    char text[160];
    std::snprintf(text, sizeof text, R"(  <rect x="%d" y="%d" width="%d" height="1" fill="#%06x")",
                  x, y, width, static_cast<unsigned>(argb & 0xFFFFFFu));
    std::string rect = text;
    if (Alpha(argb) != 0xFF) {
        std::snprintf(text, sizeof text, R"( fill-opacity="%.4f")", Alpha(argb) / 255.0);
        rect += text;
    }
    return rect + "/>\n";
}

std::string Row(const QImage& image, int y) {
    std::string rects;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width();) {
        int end = x + 1;
        while (end < image.width() && pixels[end] == pixels[x]) {
            ++end;
        }
        if (Alpha(pixels[x]) != 0) {
            rects += Rect(x, y, end - x, pixels[x]);
        }
        x = end;
    }
    return rects;
}

}  // namespace

std::string IconToSvg(const QImage& image) {
    char header[256];
    std::snprintf(header, sizeof header,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                  image.width(), image.height(), image.width(), image.height());
    std::string svg = header;
    for (int y = 0; y < image.height(); ++y) {
        svg += Row(image, y);
    }
    return svg + "</svg>\n";
}
