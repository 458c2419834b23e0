#include "platform/qt/IconData.h"

#include <QPixmap>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/Resources.h"

namespace {

QImage ToImage(const IconImage& decoded) {
    QImage image(decoded.width, decoded.height, QImage::Format_ARGB32);
    if (image.isNull() || decoded.argb.size() != std::size_t(decoded.width) * decoded.height)
        return {};
    for (int y = 0; y < decoded.height; ++y)
        std::memcpy(image.scanLine(y), decoded.argb.data() + std::size_t(y) * decoded.width,
                    std::size_t(decoded.width) * sizeof(std::uint32_t));
    return image;
}

std::unique_ptr<IconData> ReadIconGroup(UINT resourceId) {
    try {
        const auto bytes = ProgramResources().FindIconFile(static_cast<int>(resourceId));
        if (!bytes)
            return nullptr;
        auto icon = std::make_unique<IconData>();
        for (const IconImage& decoded : DecodeIconFile(*bytes)) {
            QImage image = ToImage(decoded);
            if (!image.isNull())
                icon->images.push_back(std::move(image));
        }
        return icon->images.empty() ? nullptr : std::move(icon);
    } catch (const std::exception&) {
        return nullptr;  // a broken icon leaves the window without one, as a missing one does
    }
}

}  // namespace

QIcon IconData::Icon() const {
    if (m_icon.isNull()) {
        for (const QImage& image : images)
            m_icon.addPixmap(QPixmap::fromImage(image));
    }
    return m_icon;
}

HICON LoadIconGroup(UINT resourceId) {
    static std::map<UINT, std::unique_ptr<IconData>> loaded;
    auto found = loaded.find(resourceId);
    if (found == loaded.end())
        found = loaded.emplace(resourceId, ReadIconGroup(resourceId)).first;
    return found->second.get();
}

QIcon IconOf(HICON icon) {
    return icon ? icon->Icon() : QIcon();
}
