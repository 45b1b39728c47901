#pragma once

#include "filecontents/select/AddCriteria.h"

#include <array>
#include <initializer_list>

class QCheckBox;
class QGridLayout;
class QWidget;

// The thirteen attribute boxes of the attributes and combination dialogs, each held as a member
// 0 or 1 in the order of Box.
class AttributeChecks {
public:
    enum Box {
        Hidden,
        Archive,
        ReadOnly,
        System,
        ArchivePlus,
        HiddenPlus,
        ReadOnlyPlus,
        SystemPlus,
        Any,
        Compressed,
        CompressedPlus,
        Encrypted,
        EncryptedPlus,
        BoxCount
    };
    using Members = std::array<int*, BoxCount>;
    using ConstMembers = std::array<const int*, BoxCount>;
    // Which boxes of the first set (read-only, hidden, system, archive) end in a full stop.
    enum class Stops { Everywhere, PlainBoxes, Nowhere };

    // The note under the boxes, with the dialog's verb for %1.
    static constexpr const char* kNoBoxNote =
        "NOTE: Leaving all the boxes unchecked will \n%1 any file which does not have any "
        "attributes set.";

    // anyId: the control number of "Any ", which differs between the dialogs.
    AttributeChecks(QWidget* owner, int anyId, Stops stops);

    QCheckBox* box(Box which) const { return m_boxes[which]; }
    // One row per attribute from firstRow on: the attribute alone on the left, the same attribute
    // among others on the right. Returns the next free row.
    int addPairs(QGridLayout* grid, int firstRow, std::initializer_list<Box> attributes) const;
    void exchange(bool save, const Members& members) const;

    // A dialog's thirteen members in the order of the boxes, writable or not as the dialog is.
    template <class Dialog> static auto MembersOf(Dialog& d) {
        return std::array{&d.m_bHidden,       &d.m_bArchive,        &d.m_bReadOnly,
                          &d.m_bSystem,       &d.m_bArchivePlus,    &d.m_bHiddenPlus,
                          &d.m_bReadOnlyPlus, &d.m_bSystemPlus,     &d.m_bAnyAttributes,
                          &d.m_bCompressed,   &d.m_bCompressedPlus, &d.m_bEncrypted,
                          &d.m_bEncryptedPlus};
    }

    static filecontents::AttributeChoice Choice(const ConstMembers& members);
    static void Take(const filecontents::AttributeChoice& choice, const Members& members);

private:
    std::array<QCheckBox*, BoxCount> m_boxes{};
};
