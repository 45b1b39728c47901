/*
 * Turns a picture index into an icon: fixed pictures are made on first request and kept, while
 * appended ones are numbered from kFixedCount on. An index outside both ranges gives an empty
 * icon.
 */
#include "windows/ReportImageList.h"

#include "windows/ListPictures.h"
#include "windows/PictureNumbers.h"
#include "windows/Pictures.h"

namespace {

// The small picture of the delete command: a bin.
constexpr int kBinPicture = 521;

QIcon FixedPicture(int index) {
    if (index == ReportImageList::kRecycleBin)
        return QIcon(Picture(kBinPicture));
    if (index == ReportImageList::kDrive)
        return ListPicture(images::kRootFolder);
    return ListPicture(index);
}

} // namespace

const QIcon& ReportImageList::at(int index) const {
    if (index < 0)
        return m_none;
    if (index < kFixedCount) {
        std::optional<QIcon>& fixed = m_fixed[static_cast<size_t>(index)];
        if (!fixed)
            fixed = FixedPicture(index);
        return *fixed;
    }
    const size_t appended = static_cast<size_t>(index - kFixedCount);
    return appended < m_appended.size() ? m_appended[appended] : m_none;
}

// The first picture appended gets 57 + 1 - 1 = 57, which at() maps back to entry 0. Appending can
// move the stored icons, so a reference from at() to an appended one must not be held across this
// call.
int ReportImageList::append(const QIcon& icon) {
    m_appended.push_back(icon);
    return kFixedCount + static_cast<int>(m_appended.size()) - 1;
}
