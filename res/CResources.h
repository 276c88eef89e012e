#pragma once

#include <QIcon>
#include <QImage>

// The pictures and the icon built into the program.
class CResources {
public:
    // The bitmap with the given number; a null image when there is none.
    static QImage LoadBitmap(int bitmapId);
    // The icon with the given number in all its sizes; a null icon when there is none.
    static QIcon LoadIcon(int iconId);
};
