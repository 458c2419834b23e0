// korvander-icon-export ROOT NAME: writes the images of the program's icon group
// IDR_MAINFRAME into the icon theme tree under ROOT, as ROOT/WxH/apps/NAME.png for every
// image the group holds and ROOT/scalable/apps/NAME.svg from the largest. The pixels come
// from the resources embedded in this tool, read as the program reads its own.
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/qt/IconData.h"
#include "tools/IconSvg.h"
#include "ui/resource.h"

namespace fs = std::filesystem;

namespace {

std::vector<QImage> MainIconImages() {
    const char* file = FindIconFile(IDR_MAINFRAME);
    if (file == nullptr) {
        throw std::runtime_error("the resource script has no icon group IDR_MAINFRAME");
    }
    auto images = ReadIconFile(QString::fromUtf8(file));
    if (images.empty()) {
        throw std::runtime_error(std::string("cannot read an image from ") + file);
    }
    return images;
}

fs::path AppsFolder(const fs::path& root, const std::string& size) {
    fs::path folder = root / size / "apps";
    fs::create_directories(folder);
    return folder;
}

void WritePng(const QImage& image, const fs::path& root, const std::string& name) {
    const std::string size = std::to_string(image.width()) + "x" + std::to_string(image.height());
    const fs::path file = AppsFolder(root, size) / (name + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void WriteSvg(const QImage& image, const fs::path& root, const std::string& name) {
    const fs::path file = AppsFolder(root, "scalable") / (name + ".svg");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << IconToSvg(image);
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICON-THEME-ROOT ICON-NAME\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);  // finds Qt's image plugins
    try {
        const auto images = MainIconImages();
        const QImage* largest = &images.front();
        for (const QImage& image : images) {
            WritePng(image, argv[1], argv[2]);
            if (image.width() > largest->width()) {
                largest = &image;
            }
        }
        WriteSvg(*largest, argv[1], argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
