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
    KindRow(kind); // a kind of the table
    m_entryPoints[kind] = std::move(entryPoints);
}

const KindEntryPoints& KindEntryPointTable::of(Kind kind) const {
    static const KindEntryPoints kNone;
    const auto found = m_entryPoints.find(kind);
    return found == m_entryPoints.end() ? kNone : found->second;
}

void KindEntryPointTable::registerReportView(Kind kind, std::function<void()> show) {
    KindRow(kind);
    m_reportViews[kind] = std::move(show);
}

bool KindEntryPointTable::showReport(Kind kind) const {
    if (!hasReportView(kind))
        return false;
    m_reportViews.at(kind)();
    return true;
}

bool KindEntryPointTable::hasReportView(Kind kind) const {
    const auto found = m_reportViews.find(kind);
    return found != m_reportViews.end() && static_cast<bool>(found->second);
}

bool KindEntryPointTable::canCreate(Kind kind) const {
    return KindRow(kind).completeWhenCreatedEmpty ||
           (of(kind).create && ComponentsHave(*this, kind, &KindEntryPoints::componentCreate));
}

bool KindEntryPointTable::canCheck(Kind kind) const {
    return of(kind).check && ComponentsHave(*this, kind, &KindEntryPoints::componentCheck);
}

} // namespace session
