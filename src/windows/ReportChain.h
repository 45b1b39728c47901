#pragma once

#include "session/DatabaseKind.h"

#include <optional>

class ViewFrame;
class ReportView;

// The component reports of a complete-system check, shown one after another in the order of the
// components (session::kCompleteSystemComponents), from position 1 (position 0 when no component
// was chosen). The position and length live
// in the frame's state, where the page bar shows them.
class ReportChain {
public:
    static constexpr int kLength = static_cast<int>(session::kCompleteSystemComponents.size());

    explicit ReportChain(ViewFrame& frame) : m_frame(frame) {}

    static session::Kind KindAt(int position);
    static int PositionOf(session::Kind kind);

    bool shown() const;
    int position() const;
    bool hasNext() const;
    bool hasPrevious() const;

    // Starts the chain at the report of the first component chosen. With none chosen it stands
    // at position 0, before the first, and shows the last component's report, which ends the
    // chain: there is nothing to move along to.
    void start(std::optional<session::Kind> first);
    // Moves one report along (step +1 or -1): the page bar shows the new position, then that
    // kind's report view takes the place of the view in place.
    void move(int step);
    // Closing a report ends the chain.
    void end();

private:
    void showPosition(int position, session::Kind kind);

    ViewFrame& m_frame;
};

// Puts a new report view in place of the view in place (which is deleted once control returns to
// the event loop) and lists its report.
void ReplaceActiveView(ViewFrame& frame, ReportView* view);
