/*
 * Translates the kind table into the lists a password change works from, joining each kind's own
 * companion suffixes with those that complete systems list for it as a component.
 */
#include "session/PasswordChangeKinds.h"

#include "session/DatabaseKind.h"

namespace session {

namespace {

// The suffixes the components of this kind keep beside their complete system's path.
std::vector<std::string> CompanionsBesideOwner(Kind kind) {
    std::vector<std::string> suffixes;
    for (const DatabaseKind& owner : DatabaseKinds())
        for (const Component& component : owner.components)
            if (component.kind == kind)
                suffixes.insert(suffixes.end(), component.companionsBesideOwner.begin(),
                                component.companionsBesideOwner.end());
    return suffixes;
}

} // namespace

void FillPasswordChangeKinds(crypto::PasswordChangeSetup& setup) {
    // Emptied first, so that filling the same setup twice leaves no doubled entries.
    setup.companions.clear();
    setup.savedReportLetters.clear();
    for (const DatabaseKind& row : DatabaseKinds()) {
        // Taken before the skip below, so a kind without companions still contributes its report
        // letter.
        if (row.savedReportLetter)
            setup.savedReportLetters += *row.savedReportLetter;
        if (row.indexLetter.empty() || row.companionSuffixes.empty())
            continue;
        setup.companions.push_back(
            {std::string(row.indexLetter),
             std::vector<std::string>(row.companionSuffixes.begin(), row.companionSuffixes.end()),
             CompanionsBesideOwner(row.kind), std::string(kCompanionSealSuffix)});
    }
}

} // namespace session
