#include "session/KindEntryPoints.h"

namespace session {

void KindEntryPointTable::registerKind(Kind kind, KindEntryPoints entryPoints) {
    m_entryPoints.at(static_cast<size_t>(kind)) = std::move(entryPoints);
}

const KindEntryPoints& KindEntryPointTable::of(Kind kind) const {
    return m_entryPoints.at(static_cast<size_t>(kind));
}

void KindEntryPointTable::registerReportView(Kind kind, std::function<void()> show) {
    m_reportViews.at(static_cast<size_t>(kind)) = std::move(show);
}

bool KindEntryPointTable::showReport(Kind kind) const {
    const std::function<void()>& show = m_reportViews.at(static_cast<size_t>(kind));
    if (!show)
        return false;
    show();
    return true;
}

bool KindEntryPointTable::hasReportView(Kind kind) const {
    return static_cast<bool>(m_reportViews.at(static_cast<size_t>(kind)));
}

bool KindEntryPointTable::canCreate(Kind kind) const {
    return KindRow(kind).completeWhenCreatedEmpty || static_cast<bool>(of(kind).create);
}

bool KindEntryPointTable::canCheck(Kind kind) const {
    return static_cast<bool>(of(kind).check);
}

} // namespace session
