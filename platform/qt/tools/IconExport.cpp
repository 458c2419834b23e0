// korvander-icon-export ROOT NAME: writes the images of the program's icon group
// IDR_MAINFRAME into the icon theme tree under ROOT, as ROOT/WxH/apps/NAME.png for every
// image the group holds and ROOT/scalable/apps/NAME.svg from the largest. The pixels come
// from the resources embedded in this tool, read as the program reads its own.
#include <QImage>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/Resources.h"
#include "platform/qt/tools/IconSvg.h"

namespace fs = std::filesystem;

namespace {

std::vector<IconImage> MainIconImages() {
    const ResourceScript& resources = ProgramResources();
    const auto id = resources.Symbol("IDR_MAINFRAME");
    if (!id)
        throw std::runtime_error("the resource script defines no IDR_MAINFRAME");
    const auto bytes = resources.FindIconFile(static_cast<int>(*id));
    if (!bytes)
        throw std::runtime_error("the resource script has no icon group IDR_MAINFRAME");
    auto images = DecodeIconFile(*bytes);
    if (images.empty())
        throw std::runtime_error("icon group IDR_MAINFRAME holds no image");
    return images;
}

fs::path AppsFolder(const fs::path& root, const std::string& size) {
    fs::path folder = root / size / "apps";
    fs::create_directories(folder);
    return folder;
}

void WritePng(const IconImage& icon, const fs::path& root, const std::string& name) {
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y)
        std::memcpy(image.scanLine(y), icon.argb.data() + static_cast<std::size_t>(y) * icon.width,
                    static_cast<std::size_t>(icon.width) * sizeof(std::uint32_t));
    const std::string size = std::to_string(icon.width) + "x" + std::to_string(icon.height);
    const fs::path file = AppsFolder(root, size) / (name + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG"))
        throw std::runtime_error("cannot write " + file.string());
}

void WriteSvg(const IconImage& icon, const fs::path& root, const std::string& name) {
    const fs::path file = AppsFolder(root, "scalable") / (name + ".svg");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << IconToSvg(icon);
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICON-THEME-ROOT ICON-NAME\n", argv[0]);
        return 2;
    }
    try {
        const auto images = MainIconImages();
        const IconImage* largest = &images.front();
        for (const IconImage& image : images) {
            WritePng(image, argv[1], argv[2]);
            if (image.width > largest->width)
                largest = &image;
        }
        WriteSvg(*largest, argv[1], argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
