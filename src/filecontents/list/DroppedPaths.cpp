/*
 * Collects the local files from the URI list of dropped or pasted data, in their given order and
 * with duplicates kept.
 */
#include "filecontents/list/DroppedPaths.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace filecontents {

std::vector<std::string> LocalPathsOf(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

} // namespace filecontents
