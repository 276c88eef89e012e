#include "res/CResources.h"

#include <QFile>
#include <QString>
#include <array>
#include <map>

// The resource data lives in this static library; registering it from here
// keeps the linker from dropping it from the programs that use it.
static void RegisterResourceData() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(tunebrisk);
        return true;
    }();
    (void)registered;
}

QImage CResources::LoadBitmap(int bitmapId) {
    RegisterResourceData();
    // The three step pages share one banner; decoding it once shortens the start.
    static std::map<int, QImage> decoded;
    const auto found = decoded.find(bitmapId);
    if (found != decoded.end()) {
        return found->second;
    }
    QImage image(QStringLiteral(":/pictures/bitmap%1.png").arg(bitmapId));
    if (!image.isNull()) {
        decoded.emplace(bitmapId, image);
    }
    return image;
}

QIcon CResources::LoadIcon(int iconId) {
    RegisterResourceData();
    QIcon icon;
    for (int size : std::array{16, 32, 48, 256}) {
        const QString path = QStringLiteral(":/pictures/icon%1_%2.png").arg(iconId).arg(size);
        if (QFile::exists(path)) {
            icon.addFile(path, QSize(size, size));
        }
    }
    return icon;
}
