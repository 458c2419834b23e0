/*
 * Checks DecodeIconFile on three kinds of input: the program's own icon, tiny icons assembled byte
 * by byte, and damaged copies of the program's icon. Good input must give images in file order
 * with pixels as 0xAARRGGBB from the top row down, while damaged input must throw
 * std::runtime_error. ProgramIcon supplies the real bytes and TinyIcon builds one image per bit
 * depth.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Resources.h"

namespace {

constexpr std::uint32_t kBrightRed = 0xFFFF0000;

// Copies the resource into a string of its own, which the tests can then cut and overwrite. A
// missing resource gives an empty string.
std::string ProgramIcon() {
    std::optional<std::string_view> bytes = ProgramResources().FindIconFile(128);
    return bytes ? std::string(*bytes) : std::string();
}

// Any alpha above zero counts, so a half transparent 0x80405060 is opaque here.
bool Opaque(std::uint32_t argb) {
    return (argb >> 24) != 0;
}

// endRow is exclusive, and pixels lie row after row, so row y starts at y * width.
bool HasInkInRows(const IconImage& image, int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (Opaque(image.argb[y * image.width + x])) {
                return true;
            }
        }
    }
    return false;
}

TEST(IconFile, ProgramIconIsRedLettersOnATransparentGround) {
    std::vector<IconImage> images = DecodeIconFile(ProgramIcon());
    // Asserted, because the lines below index both images.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[0].height, 32);
    EXPECT_EQ(images[1].width, 16);
    EXPECT_EQ(images[1].height, 16);
    for (const IconImage& image : images) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
        EXPECT_EQ(image.bitsPerPixel, 4);
        ASSERT_EQ(image.argb.size(), std::size_t(image.width * image.height));
        for (std::uint32_t pixel : image.argb) {
            EXPECT_TRUE(pixel == kBrightRed || !Opaque(pixel)) << std::hex << pixel;
        }
        int w = image.width, h = image.height;
        // Indices of the four corners: for 16x16 they are 0, 15, 240 and 255.
        for (int corner : {0, w - 1, (h - 1) * w, h * w - 1}) {
            EXPECT_FALSE(Opaque(image.argb[corner])) << "corner " << corner;
        }
        // "My" above "Sql": ink in both halves.
        EXPECT_TRUE(HasInkInRows(image, 0, h / 2));
        EXPECT_TRUE(HasInkInRows(image, h / 2, h));
    }
}

// A hand-made 2x2 image per bit depth checks palette lookup, bottom-up rows and the mask.
std::string TinyIcon(int bpp, const std::vector<std::uint8_t>& colourRows, std::uint8_t maskTop,
                     std::uint8_t maskBottom) {
    // Icon files are little-endian: put16 writes the low byte first and put32 the low half first,
    // so 0x00112233 becomes 33 22 11 00.
    auto put16 = [](std::string& out, unsigned v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    auto put32 = [&](std::string& out, std::uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    std::string image;
    // Header size, width and height. The height is 4 for a 2x2 image, because an icon counts the
    // colour rows and the mask rows together.
    for (std::uint32_t v : {40u, 2u, 4u}) {
        put32(image, v);
    }
    put16(image, 1);
    put16(image, bpp);
    // The other six fields, which bring the header to 40 bytes. Zero means no compression and, for
    // the palette count, the full palette of 1 << bpp entries.
    for (int i = 0; i < 6; ++i) {
        put32(image, 0);
    }
    if (bpp <= 8) {
        for (int i = 0; i < (1 << bpp); ++i) {
            // The top byte of a palette entry is 0, yet the decoded colours must have alpha 0xFF:
            // opacity comes from the mask, not from the palette.
            put32(image, i == 1 ? 0x00112233 : 0x00FFFFFF);
        }
    }
    image.append(colourRows.begin(), colourRows.end());
    // Mask rows also run from the bottom up. Only the first byte carries pixels, the highest bit
    // being the left one; put32 adds the padding to 4 bytes.
    for (std::uint8_t m : {maskBottom, maskTop}) {
        put32(image, m);
    }
    std::string file;
    for (unsigned v : {0u, 1u, 1u}) {
        put16(file, v);
    }
    // Width, height, colour count and a reserved byte. The explicit length keeps the two zero
    // bytes, at which a plain literal would end.
    file += std::string("\x02\x02\x00\x00", 4);
    put16(file, 1);
    put16(file, bpp);
    put32(file, image.size());
    // The image follows the 6 byte file header and the one 16 byte directory entry.
    put32(file, 22);
    return file + image;
}

TEST(IconFile, DecodesEachBitDepth) {
    // Top row: colour A, then B (palette entry 1, or 0x112233 itself); bottom row: B, A.
    // The mask hides the bottom row's right pixel.
    struct Case {
        int bpp;
        // At 1 bpp, 0x80 is the bits 1, 0 and gives B, A; 0x40 gives A, B. The 24-bit rows hold
        // blue first and need two padding bytes after six of colour.
        std::vector<std::uint8_t> rows;  // bottom row first, each padded to 4 bytes
        std::uint32_t a;
    } cases[] = {
        {1, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, 0xFFFFFFFF},
        {4, {0x10, 0, 0, 0, 0x01, 0, 0, 0}, 0xFFFFFFFF},
        {8, {1, 0, 0, 0, 0, 1, 0, 0}, 0xFFFFFFFF},
        {24,
         {0x33, 0x22, 0x11, 0x40, 0x50, 0x60, 0, 0, 0x60, 0x50, 0x40, 0x33, 0x22, 0x11, 0, 0},
         0xFF405060},
        {32,
         {0x33, 0x22, 0x11, 0xFF, 0x60, 0x50, 0x40, 0x80, 0x60, 0x50, 0x40, 0x80, 0x33, 0x22, 0x11,
          0xFF},
         0x80405060},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + " bpp");
        // The mask 0x40 sets the second bit of the bottom row, its right pixel.
        std::vector<IconImage> images = DecodeIconFile(TinyIcon(c.bpp, c.rows, 0x00, 0x40));
        ASSERT_EQ(images.size(), 1u);
        const std::vector<std::uint32_t>& px = images[0].argb;
        std::uint32_t b = 0xFF112233;
        // 32-bit images with alpha ignore the mask.
        std::uint32_t hidden = c.bpp == 32 ? c.a : 0;
        EXPECT_EQ(px, (std::vector<std::uint32_t>{c.a, b, b, hidden}));
    }
}

using Mutation = std::function<void(std::string&)>;

// Overwrites four bytes in place, low byte first; the file must reach at least to at + 3.
void PutU32(std::string& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file[at + i] = char(value >> (8 * i));
    }
}

TEST(IconFile, DamagedFilesThrow) {
    const std::string original = ProgramIcon();
    ASSERT_GT(original.size(), 200u);
    const std::uint32_t second = 6 + 16 + 12;  // offset field of the second entry
    // Within this header, width lies at +4, height at +8, bit depth at +14, compression at +16 and
    // the palette count at +32. With a 16 colour palette the header covers bytes 38 to 77 and the
    // palette 78 to 141, which is why the cuts at 60, 100 and 300 hit header, palette and pixels.
    const std::size_t image = 6 + 2 * 16;      // the first image's bitmap header
    struct Case {
        const char* name;
        // Several values aim at arithmetic: 0xFFFFFFF0 plus a 40 byte header wraps to 24 in 32
        // bits, 0xFFFFFFC0 is -64 as a signed height, and 17 is one entry more than 4 bits can
        // address.
        Mutation mutate;
    } cases[] = {
        {"empty", [](std::string& f) { f.clear(); }},
        {"cut in the header", [](std::string& f) { f.resize(5); }},
        {"cut in the directory", [](std::string& f) { f.resize(20); }},
        {"cut in the bitmap header", [](std::string& f) { f.resize(60); }},
        {"cut in the palette", [](std::string& f) { f.resize(100); }},
        {"cut in the pixels", [](std::string& f) { f.resize(300); }},
        {"cut one byte short", [](std::string& f) { f.pop_back(); }},
        {"wrong type", [](std::string& f) { f[2] = 2; }},
        {"no images", [](std::string& f) { f[4] = 0; }},
        {"many images", [](std::string& f) { f[4] = char(0xFF), f[5] = char(0xFF); }},
        {"offset past the end", [&](std::string& f) { PutU32(f, second, f.size() + 1); }},
        {"offset wraps", [&](std::string& f) { PutU32(f, second, 0xFFFFFFF0); }},
        {"huge size", [](std::string& f) { PutU32(f, 6 + 8, 0xFFFFFFFF); }},
        {"huge header size", [&](std::string& f) { PutU32(f, image, 0x7FFFFFFF); }},
        {"huge width", [&](std::string& f) { PutU32(f, image + 4, 0x40000000); }},
        {"negative height", [&](std::string& f) { PutU32(f, image + 8, 0xFFFFFFC0); }},
        {"odd bit depth", [&](std::string& f) { f[image + 14] = 3; }},
        {"compressed", [&](std::string& f) { f[image + 16] = 1; }},
        {"palette too big", [&](std::string& f) { PutU32(f, image + 32, 17); }},
        {"PNG data", [&](std::string& f) { f.replace(image, 4, "\x89PNG"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy, so that damage does not add up from case to case.
        std::string file = original;
        c.mutate(file);
        EXPECT_THROW(DecodeIconFile(file), std::runtime_error);
    }
}

TEST(IconFile, EveryTruncationThrows) {
    const std::string original = ProgramIcon();
    // Stops one byte short of the full length, which is the one that must decode.
    for (std::size_t length = 0; length < original.size(); ++length) {
        EXPECT_THROW(DecodeIconFile(original.substr(0, length)), std::runtime_error) << length;
    }
}

}  // namespace
