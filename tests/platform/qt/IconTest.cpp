// Icons are read by Qt's own ICO reader: the program's icon comes out as drawn, and a damaged
// icon file costs the window its icon, never the window.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QTest>

#include "LayerTestDialog.h"
#include "platform/WinApp.h"
#include "platform/qt/IconData.h"

namespace {

constexpr QRgb kBrightRed = 0xFFFF0000;

bool HasInkInRows(const QImage& image, int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(Icons, QtsIcoReaderIsThere) {
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("ico"));
}

TEST(Icons, TheProgramIconIsRedLettersOnATransparentGround) {
    const std::vector<QImage> images = ReadIconFile(QStringLiteral(KV_PROGRAM_ICON));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].size(), QSize(32, 32));
    EXPECT_EQ(images[1].size(), QSize(16, 16));
    for (const QImage& image : images) {
        SCOPED_TRACE(std::to_string(image.width()) + "x" + std::to_string(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                EXPECT_TRUE(pixel == kBrightRed || qAlpha(pixel) == 0)
                    << x << "," << y << ": " << std::hex << pixel;
            }
        }
        const int w = image.width() - 1, h = image.height() - 1;
        for (QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}) {
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        }
        // "My" above "Sql": ink in both halves.
        EXPECT_TRUE(HasInkInRows(image, 0, image.height() / 2));
        EXPECT_TRUE(HasInkInRows(image, image.height() / 2, image.height()));
    }
}

TEST_F(OpenDialogTest, ADamagedIconFileLeavesTheWindowOpenWithoutAnIcon) {
    const HICON damaged = AfxGetApp()->LoadIcon(IDI_DAMAGED);
    EXPECT_EQ(damaged, nullptr);
    dialog.SetIcon(damaged, TRUE);
    dialog.SetIcon(damaged, FALSE);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(Window()->windowIcon().isNull());
    QTest::mouseClick(Control(IDC_MAPPED), Qt::LeftButton);
    EXPECT_EQ(dialog.mappedClicks, 1);
}

}  // namespace
