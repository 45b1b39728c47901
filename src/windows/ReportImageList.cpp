#include "windows/ReportImageList.h"

#include "windows/ListPictures.h"

const QIcon& ReportImageList::at(int index) const {
    if (index < 0)
        return m_none;
    if (index < kFixedCount) {
        std::optional<QIcon>& fixed = m_fixed[static_cast<size_t>(index)];
        if (!fixed)
            fixed = ListPicture(index);
        return *fixed;
    }
    const size_t appended = static_cast<size_t>(index - kFixedCount);
    return appended < m_appended.size() ? m_appended[appended] : m_none;
}

int ReportImageList::append(const QIcon& icon) {
    m_appended.push_back(icon);
    return kFixedCount + static_cast<int>(m_appended.size()) - 1;
}
