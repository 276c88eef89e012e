#include "res/CResources.h"

#include <QFile>
#include <QString>
#include <array>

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
    return QImage(QStringLiteral(":/pictures/bitmap%1.png").arg(bitmapId));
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
