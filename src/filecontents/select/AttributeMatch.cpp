#include "filecontents/select/AttributeMatch.h"

#include "platform/FileFacts.h"

namespace filecontents {

namespace {

namespace attr = platform::attr;

// Read-only, hidden, system and archive: the attributes the plain boxes name.
constexpr uint32_t kBasic = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
// What may go with compression or encryption: system never does.
constexpr uint32_t kBesideCompression = attr::kReadOnly | attr::kHidden | attr::kArchive;

// Every basic attribute in bits has its plain box ticked.
bool PlainBoxesAllow(uint32_t bits, const AttributeChoice& choice) {
    return (!(bits & attr::kReadOnly) || choice.readOnly) &&
           (!(bits & attr::kHidden) || choice.hidden) &&
           (!(bits & attr::kSystem) || choice.system) &&
           (!(bits & attr::kArchive) || choice.archive);
}

bool PlusBoxAllows(uint32_t word, const AttributeChoice& choice) {
    return (choice.readOnlyPlus && (word & attr::kReadOnly)) ||
           (choice.hiddenPlus && (word & attr::kHidden)) ||
           (choice.systemPlus && (word & attr::kSystem)) ||
           (choice.archivePlus && (word & attr::kArchive));
}

// The compressed and encrypted boxes: state is kCompressed or kEncrypted, with not-indexed
// ignored and only read-only, hidden and archive beside it. The plain box also needs the plain
// boxes of those others; the plus box takes any of them.
bool StateBoxesAllow(uint32_t word, uint32_t state, bool exact, bool plus,
                     const AttributeChoice& choice) {
    const uint32_t bits = word & ~attr::kNotIndexed;
    if ((bits & ~kBesideCompression) != state)
        return false;
    return plus || (exact && PlainBoxesAllow(bits & kBesideCompression, choice));
}

} // namespace

bool TicksAnAttribute(const AttributeChoice& c) {
    return c.readOnly || c.archive || c.hidden || c.system || c.readOnlyPlus || c.archivePlus ||
           c.hiddenPlus || c.systemPlus || c.compressed || c.compressedPlus || c.encrypted ||
           c.encryptedPlus;
}

bool FileMatchesAttributes(uint32_t word, const AttributeChoice& choice) {
    if (choice.any)
        return true;
    if ((word & ~kBasic) == 0 && word != 0 &&
        (PlusBoxAllows(word, choice) || PlainBoxesAllow(word, choice)))
        return true;
    // No box at all: a file without attributes.
    if (!TicksAnAttribute(choice))
        return word == attr::kNormal;
    return StateBoxesAllow(word, attr::kCompressed, choice.compressed, choice.compressedPlus,
                           choice) ||
           StateBoxesAllow(word, attr::kEncrypted, choice.encrypted, choice.encryptedPlus, choice);
}

} // namespace filecontents
