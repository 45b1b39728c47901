/*
 * Walks the component reports by keeping the chain's flag, position and length in the frame's
 * state, so a ReportChain made for a single command picks up where the last one stopped. Callers
 * ask hasNext() or hasPrevious() before move(), which does not check the range itself.
 */
#include "windows/ReportChain.h"

#include "session/KindEntryPoints.h"
#include "windows/ListPaging.h"
#include "windows/ReportView.h"
#include "windows/ViewFrame.h"

// Position 1 is entry 0 of the table. Position 0 or one past the end makes at() throw
// std::out_of_range.
session::Kind ReportChain::KindAt(int position) {
    return session::kCompleteSystemComponents.at(static_cast<size_t>(position - 1)).kind;
}

// The distance between addresses gives the index, so ComponentOf must return a reference into this
// same table: the third entry is 2 from the start, hence position 3.
int ReportChain::PositionOf(session::Kind kind) {
    return static_cast<int>(&session::ComponentOf(kind) -
                            session::kCompleteSystemComponents.data()) +
           1;
}

bool ReportChain::shown() const {
    return m_frame.state().m_bReportChain != 0;
}

int ReportChain::position() const {
    return m_frame.state().m_nChainPosition;
}

// Position 0 has no next report, although it lies below the length.
bool ReportChain::hasNext() const {
    const MainFrameState& state = m_frame.state();
    return state.m_nChainPosition >= 1 && state.m_nChainPosition < state.m_nChainLength;
}

bool ReportChain::hasPrevious() const {
    return m_frame.state().m_nChainPosition > 1;
}

void ReportChain::start(std::optional<session::Kind> first) {
    MainFrameState& state = m_frame.state();
    state.m_bReportChain = 1;
    state.m_nChainLength = kLength;
    if (first)
        showPosition(PositionOf(*first), *first);
    else
        showPosition(0, KindAt(kLength));
}

void ReportChain::move(int step) {
    const int to = position() + step;
    showPosition(to, KindAt(to));
}

void ReportChain::showPosition(int position, session::Kind kind) {
    MainFrameState& state = m_frame.state();
    state.m_nChainPosition = position;
    state.m_pageText = PageText(position, state.m_nChainLength);
    m_frame.RefreshInfoBars();
    m_frame.kindEntryPoints().showReport(kind);
}

// With position and length at 0, hasNext() and hasPrevious() are both false.
void ReportChain::end() {
    MainFrameState& state = m_frame.state();
    state.m_bReportChain = 0;
    state.m_nChainPosition = state.m_nChainLength = 0;
}

void ReplaceActiveView(ViewFrame& frame, ReportView* view) {
    frame.SetActiveView(view);
    view->OnInitialUpdate();
}
