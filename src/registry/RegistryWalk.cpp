#include "registry/RegistryWalk.h"

#include <vector>

namespace registry {

namespace {

// Pieces of a large REG_MULTI_SZ's hex text between two polls.
constexpr size_t kHexPiece = 64 * 1024;

using platform::reg::kSuccess;

class RootWalk {
public:
    RootWalk(const platform::Registry& registry, RegistryWalkState& state, RegistryWalkSink& sink)
        : registry_(registry), state_(state), sink_(sink), root_(state.root()) {}

    bool run() {
        state_.keyPath.clear();
        // Depth first without recursion, so no depth of keys can exhaust the stack: each level
        // keeps the names of its subkeys and where its own path ends.
        std::vector<Level> levels;
        levels.push_back({});
        if (!visit(levels.back()))
            return stop();
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.subkeys.size()) {
                levels.pop_back();
                continue;
            }
            const std::string& name = level.subkeys[level.next++];
            const size_t pathLength = level.pathLength;
            state_.keyPath.resize(pathLength);
            if (pathLength != 0)
                state_.keyPath += '\\';
            state_.keyPath += name;
            Level child;
            child.pathLength = state_.keyPath.size();
            if (!visit(child))
                return stop();
            if (!child.subkeys.empty())
                levels.push_back(std::move(child));
        }
        state_.keyPath.clear();
        return true;
    }

private:
    struct Level {
        std::vector<std::string> subkeys;
        size_t next = 0;
        size_t pathLength = 0;
    };

    bool stop() {
        state_.cancelled = true;
        state_.keyPath.clear();
        return false;
    }

    void emit(const RegistryValueRecord& record) {
        ++state_.entries;
        sink_.record(record, state_);
    }

    // One key: its records, the poll, and its subkeys listed into level. False when stopped.
    bool visit(Level& level) {
        sink_.keyStarted(state_);
        platform::RegKey key;
        platform::RegResult opened =
            registry_.openKey(root_, state_.keyPath, platform::RegAccess::Read, key);
        if (opened == platform::reg::kAccessDenied)
            opened = registry_.openKeyForBackup(root_, state_.keyPath, key);
        if (opened != kSuccess) {
            emit(UndefinedRecord(root_, state_.keyPath));
            return !sink_.stopRequested();
        }
        platform::RegKeyInfo info;
        if (key.queryInfo(info) != kSuccess)
            emit(UndefinedRecord(root_, state_.keyPath));
        else if (!values(key))
            return false;
        if (sink_.stopRequested())
            return false;
        // A listing that fails part way leaves the subkeys listed so far, which are still walked.
        std::string name;
        for (uint32_t index = 0; key.enumSubkey(index, name) == kSuccess; ++index)
            level.subkeys.push_back(std::move(name));
        return true;
    }

    // The key's values in stored order, each read whole at its own size. False when stopped.
    bool values(const platform::RegKey& key) {
        platform::RegValueData value;
        uint32_t index = 0;
        for (;; ++index) {
            const platform::RegResult read = key.enumValue(index, value);
            if (read == platform::reg::kNoMoreItems)
                break;
            if (read != kSuccess) {
                // The values file went bad after the key was read: the key as unreadable.
                emit(UndefinedRecord(root_, state_.keyPath));
                return true;
            }
            if (value.type == platform::reg::kMultiSz && value.data.size() > kLargeValueBytes) {
                if (!largeValue(value))
                    return false;
                continue;
            }
            emit(ValueRecord(root_, state_.keyPath, value));
        }
        // Also a key whose values all went between its query and their reading.
        if (index == 0)
            emit(NoValuesRecord(root_, state_.keyPath));
        return true;
    }

    // A large REG_MULTI_SZ: its text built in pieces with a poll between them.
    bool largeValue(const platform::RegValueData& value) {
        sink_.largeValue(true);
        RegistryValueRecord record;
        record.path = RegistryValuePath(root_, state_.keyPath, value.name);
        record.typeName = RegistryTypeName(value.type);
        record.dataText.reserve(3 * value.data.size());
        const std::string_view data = value.data;
        for (size_t at = 0; at < data.size(); at += kHexPiece) {
            if (sink_.stopRequested())
                return false;
            AppendRegistryHex(record.dataText, data.substr(at, kHexPiece));
        }
        sink_.largeValue(false);
        emit(record);
        return true;
    }

    const platform::Registry& registry_;
    RegistryWalkState& state_;
    RegistryWalkSink& sink_;
    const platform::RegRoot root_;
};

} // namespace

bool WalkRegistryRoot(const platform::Registry& registry, RegistryWalkState& state,
                      RegistryWalkSink& sink) {
    return RootWalk(registry, state, sink).run();
}

} // namespace registry
