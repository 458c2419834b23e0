// The theme icons in the unpacked package are icon group IDR_MAINFRAME itself: each PNG
// holds the very pixels of the .ico image of its size, and the SVG, drawn by a real SVG
// renderer at the icon's size or a whole multiple of it, gives those pixels again.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "platform/Resources.h"
#include "platform/qt/IconData.h"
#include "ui/resource.h"

namespace {

// KV_PACKAGE_ROOT points at the unpacked package. With it unset the path starts at /usr, since
// building a string from a null pointer is undefined. IconFile("32x32", ".png") ends in
// "/hicolor/32x32/apps/" plus KV_APP_ID and ".png".
std::string IconFile(const std::string& folder, const std::string& extension) {
    const char* root = std::getenv("KV_PACKAGE_ROOT");
    return std::string(root ? root : "") + "/usr/share/icons/hicolor/" + folder + "/apps/" +
           KV_APP_ID + extension;
}

// EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A missing
// icon yields an empty list, on which both callers then fail.
std::vector<QImage> MainIconImages() {
    const char* file = FindIconFile(IDR_MAINFRAME);
    EXPECT_NE(file, nullptr);
    return file ? ReadIconFile(QString::fromUtf8(file)) : std::vector<QImage>{};
}

// An unreadable file gives a null image and stays null through the conversion, so callers test
// isNull() before comparing.
QImage Load(const std::string& path) {
    QImage image(QString::fromStdString(path));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Every pixel of `image`, `scale` times as large in both directions, against the icon.
void ExpectSamePixels(const QImage& icon, const QImage& image, int scale, bool exactColour) {
    // A wrong size returns here, before the loop could ask the icon for pixels outside it.
    ASSERT_EQ(image.width(), icon.width() * scale);
    ASSERT_EQ(image.height(), icon.height() * scale);
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Integer division maps a block of scale by scale pixels to one icon pixel: at scale
            // 3, x from 0 to 2 reads column 0, and 3 to 5 reads column 1.
            const std::uint32_t want = icon.pixel(x / scale, y / scale);
            const std::uint32_t got = image.pixel(x, y);
            // The || binds tighter than the ?:. Without exactColour, a transparent icon pixel asks
            // just for zero alpha, so 0x00FFFFFF matches 0x00000000.
            const bool same = exactColour || (want >> 24) != 0 ? got == want : (got >> 24) == 0;
            // Prints the first five differences but goes on counting, so the final check reports
            // the total.
            if (!same && ++differing <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got
                              << ", the icon's is " << want;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(InstalledIcons, EachPngHoldsTheIconImageOfItsSize) {
    const auto images = MainIconImages();
    std::vector<int> sizes;
    for (const QImage& icon : images) {
        const std::string size = std::to_string(icon.width()) + "x" + std::to_string(icon.height());
        SCOPED_TRACE(size);
        const QImage png = Load(IconFile(size, ".png"));
        EXPECT_FALSE(png.isNull()) << "no icon " << IconFile(size, ".png");
        if (!png.isNull()) {
            ExpectSamePixels(icon, png, 1, true);
        }
        // Recorded even when the PNG is missing, so the last check concerns the icon alone: its
        // sizes and their order.
        sizes.push_back(icon.width());
    }
    EXPECT_EQ(sizes, (std::vector<int>{32, 16}));
}

QImage RenderSvg(const std::string& svg, int size, const QString& folder) {
    const QString png = folder + "/" + QString::number(size) + ".png";
    QProcess renderer;
    renderer.start("rsvg-convert", {"-w", QString::number(size), "-h", QString::number(size), "-o",
                                    png, QString::fromStdString(svg)});
    if (!renderer.waitForFinished(30000) || renderer.exitCode() != 0) {
        ADD_FAILURE() << "rsvg-convert failed: " << renderer.errorString().toStdString()
                      << renderer.readAllStandardError().toStdString();
        return {};
    }
    return Load(png.toStdString());
}

TEST(InstalledIcons, TheSvgDrawsTheLargestImagePixelForPixel) {
    const auto images = MainIconImages();
    ASSERT_FALSE(images.empty());
    const QImage& largest =
        images.front().width() >= images.back().width() ? images.front() : images.back();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // For a 32 pixel icon these are renderings of 32, 96 and 256 pixels.
    for (int scale : {1, 3, 8}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const QImage rendered =
            RenderSvg(IconFile("scalable", ".svg"), largest.width() * scale, folder.path());
        EXPECT_FALSE(rendered.isNull());
        if (!rendered.isNull()) {
            ExpectSamePixels(largest, rendered, scale, false);
        }
    }
}

}  // namespace
