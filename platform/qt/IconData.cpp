#include "platform/qt/IconData.h"

#include <QImageReader>
#include <map>
#include <memory>

#include "platform/Resources.h"
#include "platform/qt/QtText.h"

namespace {

std::unique_ptr<IconData> ReadIconGroup(UINT resourceId) {
    const char* file = FindIconFile(static_cast<int>(resourceId));
    if (file == nullptr) {
        return nullptr;
    }
    auto icon = std::make_unique<IconData>();
    icon->file = Utf8ToQt(file);
    // A broken icon leaves the window without one, as a missing one does.
    return ReadIconFile(icon->file).empty() ? nullptr : std::move(icon);
}

}  // namespace

std::vector<QImage> ReadIconFile(const QString& file) {
    QImageReader reader(file, "ico");
    std::vector<QImage> images;
    for (int i = 0; i < reader.imageCount() && (i == 0 || reader.jumpToNextImage()); ++i) {
        const QImage image = reader.read();
        if (image.isNull()) {
            return {};
        }
        images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

QIcon IconData::Icon() const {
    if (m_icon.isNull()) {
        m_icon = QIcon(file);
    }
    return m_icon;
}

HICON LoadIconGroup(UINT resourceId) {
    static std::map<UINT, std::unique_ptr<IconData>> loaded;
    auto found = loaded.find(resourceId);
    if (found == loaded.end()) {
        found = loaded.emplace(resourceId, ReadIconGroup(resourceId)).first;
    }
    return found->second.get();
}

QIcon IconOf(HICON icon) {
    return icon ? icon->Icon() : QIcon();
}
