#include "windows/ReportImageList.h"

#include "windows/ListPictures.h"

QIcon ReportImageList::at(int index) const {
    if (index < kFixedCount)
        return ListPicture(index);
    const size_t appended = static_cast<size_t>(index - kFixedCount);
    return appended < m_appended.size() ? m_appended[appended] : QIcon();
}

int ReportImageList::append(const QIcon& icon) {
    m_appended.push_back(icon);
    return kFixedCount + static_cast<int>(m_appended.size()) - 1;
}
