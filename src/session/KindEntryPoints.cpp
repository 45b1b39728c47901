#include "session/KindEntryPoints.h"

#include <algorithm>

namespace session {

namespace {

// Whether every kind whose component steps this kind runs has filled the slot: asked when the
// command is offered or run, so the order in which the kinds register does not matter. A kind of
// one database runs none; a complete system runs all of its components', its own file's included.
bool ComponentsHave(const KindEntryPointTable& table, Kind kind,
                    KindEntryPoints::ComponentStep KindEntryPoints::*slot) {
    if (KindRow(kind).components.empty())
        return true;
    return std::ranges::all_of(kCompleteSystemComponents, [&](const Component& component) {
        return static_cast<bool>(table.of(component.kind).*slot);
    });
}

} // namespace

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
    return KindRow(kind).completeWhenCreatedEmpty ||
           (of(kind).create && ComponentsHave(*this, kind, &KindEntryPoints::componentCreate));
}

bool KindEntryPointTable::canCheck(Kind kind) const {
    return of(kind).check && ComponentsHave(*this, kind, &KindEntryPoints::componentCheck);
}

} // namespace session
