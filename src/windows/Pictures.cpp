/*
 * Loads pictures, icons and cursors from the compiled-in resources by building a path from a
 * number or name. All loading goes through Cached, which registers the resources on first use and
 * keeps pixmaps in Qt's shared cache under their path.
 */
#include "windows/Pictures.h"

#include <QPixmapCache>
#include <QString>

// The pictures are compiled into a static library, whose resources must be registered by hand.
static void RegisterPictures() {
    // Stays outside the namespaces, because Qt's macro declares a function that must be found at
    // global scope.
    Q_INIT_RESOURCE(icons);
}

namespace {

QPixmap Cached(const QString& path) {
    // A static local runs the registration once, before the first load; without it the paths below
    // would not be found.
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

} // namespace

QPixmap Picture(int id) {
    return Cached(QStringLiteral(":/pictures/%1.png").arg(id));
}

QIcon IconResource(int id) {
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        const QPixmap pixmap = Cached(QStringLiteral(":/icons/%1-%2.png").arg(id).arg(size));
        // A size with no file is skipped, so an icon may hold fewer than three sizes, or none.
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

QCursor CursorResource(int id) {
    const QPixmap pixmap = Cached(QStringLiteral(":/cursors/%1.png").arg(id));
    if (pixmap.isNull())
        return QCursor(Qt::BusyCursor);
    // The hot spot is the middle of the picture: 16, 16 for one of 32 by 32.
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

QPixmap NamedPicture(const char* name) {
    return Cached(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
}
