/*
 * Maps the two sound settings to a request for a SoundPlayer; config14 is read only for choice 4
 * and passed on as it stands, even when empty.
 */
#include "ui/SoundPlayer.h"

namespace ui {

std::optional<SoundRequest> ChangeSoundFor(int config13, const std::string& config14) {
    switch (config13) {
    case 0:
        return SoundRequest{SoundRequest::Source::Resource, "clm"};
    case 1:
        return SoundRequest{SoundRequest::Source::Resource, "zaaz"};
    case 2:
        return SoundRequest{SoundRequest::Source::Resource, "rml"};
    case 4:
        return SoundRequest{SoundRequest::Source::File, config14};
    default:
        return std::nullopt;
    }
}

} // namespace ui
