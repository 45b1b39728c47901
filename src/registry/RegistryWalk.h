#pragma once

#include "platform/Registry.h"
#include "registry/RegistryRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The one walk of the settings store that a registry database's creation and the creation of a
// complete system's registry component consume: one root per call, each key's values in stored
// order, then each subkey's whole subtree, subkeys sorted ignoring ASCII case.
namespace registry {

class RegistryReaders;

// What one run over the five roots keeps between them: owned by the run, cleared before root 0.
struct RegistryWalkState {
    int rootIndex = 0;
    // The key being walked, below its root (names as stored, joined by "\"); empty for the root.
    std::string keyPath;
    bool cancelled = false;
    // Records written, or compared, so far over all roots.
    uint64_t entries = 0;
    // A comparison's counts.
    uint64_t added = 0;
    uint64_t removed = 0;
    uint64_t changed = 0;

    // The threads that read ahead of the walk: started by its first root, kept for the next.
    std::shared_ptr<RegistryReaders> readers;

    platform::RegRoot root() const { return platform::RegRootAt(rootIndex); }
    std::string_view rootName() const { return platform::RegRootName(root()); }
};

// Where the walk's records go.
class RegistryWalkSink {
public:
    virtual ~RegistryWalkSink() = default;
    // Polled once after each key's values and between pieces of a large REG_MULTI_SZ's text: true
    // ends the walk at once, with nothing more handed on.
    virtual bool stopRequested() { return false; }
    // A key is about to be read; state.keyPath names it.
    virtual void keyStarted(const RegistryWalkState& state) { static_cast<void>(state); }
    // The large-value notice: shown before a REG_MULTI_SZ above kLargeValueBytes is formatted,
    // cleared after it.
    virtual void largeValue(bool shown) { static_cast<void>(shown); }
    // One record; state.entries already counts it.
    virtual void record(const RegistryValueRecord& record, const RegistryWalkState& state) = 0;
    // True for a sink that wants records only as the lines a database holds: the reading threads
    // then write them, and recordLines() gets a key's records in place of record() calls. A large
    // REG_MULTI_SZ's line comes to recordLines() on its own, between largeValue(true) and
    // largeValue(false), after a poll.
    virtual bool takesLines() const { return false; }
    // count records of the key state.keyPath, each as RegistryValueRecord::appendLineTo writes
    // it; state.entries already counts them.
    virtual void recordLines(std::string_view text, uint64_t count,
                             const RegistryWalkState& state) {
        static_cast<void>(text);
        static_cast<void>(count);
        static_cast<void>(state);
    }
};

// Walks the root state.rootIndex of registry for sink, from an empty key path, counting each
// record in state.entries. A key that can't be opened gives its "Undefined" line and nothing below
// it; one that opens but whose values can't be read gives the same line and its subkeys are still
// walked. Returns false, with state.cancelled set, when the sink stopped the walk; state.keyPath is
// empty again either way.
bool WalkRegistryRoot(const platform::Registry& registry, RegistryWalkState& state,
                      RegistryWalkSink& sink);

} // namespace registry
