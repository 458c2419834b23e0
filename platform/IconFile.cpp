// .ico reader: a directory of entries, each a device-independent bitmap whose height counts
// the colour rows and the AND-mask rows together. Every offset is checked against the
// buffer before it is read, so a damaged file is an error and never a stray read.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Resources.h"

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr int kMaxDimension = 256;

[[noreturn]] void Malformed(const std::string& why) {
    throw std::runtime_error("malformed icon file: " + why);
}

// A bounded window on the file: reads outside it throw.
class ByteView {
public:
    explicit ByteView(std::string_view bytes) : m_bytes(bytes) {}

    ByteView Slice(std::uint64_t offset, std::uint64_t size, const char* what) const {
        if (offset > m_bytes.size() || size > m_bytes.size() - offset) {
            Malformed(std::string(what) + " lies outside the file");
        }
        return ByteView(m_bytes.substr(offset, size));
    }
    std::uint8_t U8(std::size_t at) const {
        return static_cast<std::uint8_t>(Slice(at, 1, "a field").m_bytes[0]);
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8);
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
    }
    std::size_t Size() const { return m_bytes.size(); }
    std::string_view Bytes() const { return m_bytes; }

private:
    std::string_view m_bytes;
};

struct BitmapLayout {
    int width = 0;
    int height = 0;  // of the image, half the bitmap's
    int bitsPerPixel = 0;
    std::uint32_t paletteSize = 0;
    std::size_t colourStride = 0;
    std::size_t maskStride = 0;
};

std::size_t RowStride(int width, int bitsPerPixel) {
    return ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

BitmapLayout ReadLayout(const ByteView& image) {
    if (image.Bytes().substr(0, 4) == "\x89PNG") {
        Malformed("PNG-compressed images are not supported");
    }
    BitmapLayout layout;
    std::uint32_t headerSize = image.U32(0);
    auto width = static_cast<std::int32_t>(image.U32(4));
    auto doubledHeight = static_cast<std::int32_t>(image.U32(8));
    layout.bitsPerPixel = image.U16(14);
    if (headerSize < kInfoHeaderSize || headerSize > image.Size()) {
        Malformed("bad bitmap header size");
    }
    if (width < 1 || width > kMaxDimension || doubledHeight < 2 ||
        doubledHeight > 2 * kMaxDimension || doubledHeight % 2 != 0) {
        Malformed("bad image dimensions");
    }
    if (image.U16(12) != 1 || image.U32(16) != 0) {
        Malformed("only uncompressed single-plane bitmaps are supported");
    }
    int bpp = layout.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
        Malformed("unsupported bit depth " + std::to_string(bpp));
    }
    std::uint32_t colours = image.U32(32);
    std::uint32_t maxColours = bpp <= 8 ? 1u << bpp : 0;
    if (colours > maxColours) {
        Malformed("palette larger than the bit depth allows");
    }
    layout.paletteSize = colours ? colours : maxColours;
    layout.width = width;
    layout.height = doubledHeight / 2;
    layout.colourStride = RowStride(width, bpp);
    layout.maskStride = RowStride(width, 1);
    return layout;
}

std::uint32_t PaletteColour(const ByteView& palette, std::uint32_t index) {
    if (index >= palette.Size() / 4) {
        Malformed("pixel refers past the palette");
    }
    return 0xFF000000u | (palette.U32(index * 4) & 0x00FFFFFFu);
}

std::uint32_t PixelColour(const ByteView& row, const ByteView& palette, int x, int bpp) {
    if (bpp == 32) {
        return row.U32(static_cast<std::size_t>(x) * 4);
    }
    if (bpp == 24) {
        std::size_t at = static_cast<std::size_t>(x) * 3;
        return 0xFF000000u | row.U8(at) | row.U8(at + 1) << 8 | row.U8(at + 2) << 16;
    }
    std::size_t bit = static_cast<std::size_t>(x) * bpp;
    unsigned shift = 8 - bpp - bit % 8;
    return PaletteColour(palette, (row.U8(bit / 8) >> shift) & ((1u << bpp) - 1));
}

bool Masked(const ByteView& maskRow, int x) {
    return (maskRow.U8(static_cast<std::size_t>(x) / 8) >> (7 - x % 8)) & 1;
}

// 32-bit images carry their own alpha; older ones leave it zero and rely on the mask.
bool HasAlpha(const ByteView& colours, const BitmapLayout& layout) {
    if (layout.bitsPerPixel != 32) {
        return false;
    }
    for (std::size_t at = 3; at < colours.Size(); at += 4) {
        if (colours.U8(at) != 0) {
            return true;
        }
    }
    return false;
}

IconImage DecodeImage(const ByteView& image) {
    BitmapLayout layout = ReadLayout(image);
    std::size_t paletteAt = image.U32(0);
    ByteView palette = image.Slice(paletteAt, std::uint64_t{layout.paletteSize} * 4, "the palette");
    std::size_t colourAt = paletteAt + palette.Size();
    std::size_t maskAt = colourAt + layout.colourStride * layout.height;
    ByteView colours = image.Slice(colourAt, layout.colourStride * layout.height, "the pixels");
    ByteView mask = image.Slice(maskAt, layout.maskStride * layout.height, "the mask");
    bool useMask = !HasAlpha(colours, layout);

    IconImage result{layout.width, layout.height, layout.bitsPerPixel, {}};
    result.argb.reserve(static_cast<std::size_t>(layout.width) * layout.height);
    for (int y = 0; y < layout.height; ++y) {
        std::size_t stored = layout.height - 1 - y;  // rows are kept bottom-up
        ByteView row = colours.Slice(stored * layout.colourStride, layout.colourStride, "a row");
        ByteView maskRow = mask.Slice(stored * layout.maskStride, layout.maskStride, "a row");
        for (int x = 0; x < layout.width; ++x) {
            std::uint32_t argb = PixelColour(row, palette, x, layout.bitsPerPixel);
            if (useMask) {
                argb = Masked(maskRow, x) ? 0 : argb | 0xFF000000u;
            }
            result.argb.push_back(argb);
        }
    }
    return result;
}

}  // namespace

std::vector<IconImage> DecodeIconFile(std::string_view bytes) {
    ByteView file(bytes);
    if (file.Size() < kDirectorySize || file.U16(0) != 0 || file.U16(2) != 1) {
        Malformed("not an icon file");
    }
    std::uint16_t count = file.U16(4);
    if (count == 0) {
        Malformed("no images");
    }
    file.Slice(kDirectorySize, std::uint64_t{count} * kEntrySize, "the image directory");
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t entry = kDirectorySize + i * kEntrySize;
        ByteView image = file.Slice(file.U32(entry + 12), file.U32(entry + 8), "an image");
        images.push_back(DecodeImage(image));
    }
    return images;
}
