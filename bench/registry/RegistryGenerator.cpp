// Seeds a settings store in FOLDER through the store's own interface: KEYS keys spread over the
// five roots (a group key above every hundred), VALUES values of every type (0-11 and an unknown
// one) spread over them, and under HKEY_LOCAL_MACHINE\Gen\Large a few REG_BINARY and REG_MULTI_SZ
// values of 1 MiB.
//
//   registry_generator FOLDER [KEYS] [VALUES]
//
// Prints the keys and values it wrote.

#include "platform/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace reg = platform::reg;

// A fixed pseudo-random sequence, so every run seeds the same store.
uint64_t Next(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

std::string Bytes(uint64_t& state, size_t length) {
    std::string out(length, '\0');
    for (char& c : out)
        c = static_cast<char>(Next(state));
    return out;
}

std::string Text(uint64_t& state, size_t length) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\\:.%";
    std::string out(length, ' ');
    for (char& c : out)
        c = kLetters[Next(state) % (sizeof kLetters - 1)];
    return out;
}

// The data of the n-th value of its type.
std::string Data(uint32_t type, uint64_t& state) {
    const size_t length = 8 + Next(state) % 56;
    switch (type) {
    case reg::kSz:
    case reg::kExpandSz:
    case reg::kLink:
        return Text(state, length) + '\0';
    case reg::kMultiSz:
        return Text(state, length / 2) + '\0' + Text(state, length / 2) + '\0' + '\0';
    case reg::kDword:
    case reg::kDwordBigEndian:
        return Bytes(state, 4);
    case reg::kQword:
        return Bytes(state, 8);
    default:
        return Bytes(state, length);
    }
}

bool Check(platform::RegResult result, const char* what) {
    if (result == reg::kSuccess)
        return true;
    std::fprintf(stderr, "%s failed: %d\n", what, result);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: registry_generator FOLDER [KEYS] [VALUES]\n");
        return 2;
    }
    const platform::Registry store(argv[1]);
    const unsigned long keys = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20000;
    const unsigned long values = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 200000;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    unsigned long written = 0;
    for (unsigned long k = 0; k < keys; ++k) {
        const int root = static_cast<int>(k % platform::kRegRootCount);
        const unsigned long n = k / platform::kRegRootCount;
        const std::string path =
            "Gen\\Group" + std::to_string(n / 100) + "\\Key" + std::to_string(n % 100);
        platform::RegKey key;
        if (!Check(store.createKey(platform::RegRootAt(root), path, key), "createKey"))
            return 1;
        // The values share out evenly; the first key of each hundred keeps none.
        const unsigned long upTo = (k + 1) * values / keys;
        if (n % 100 == 0)
            continue;
        // A third of the keys have a default value.
        for (bool first = true; written < upTo; ++written, first = false) {
            const uint32_t type =
                written % 13 == 12 ? 0x4000u : static_cast<uint32_t>(written % 13);
            const std::string name =
                first && k % 3 == 0 ? std::string() : "Value" + std::to_string(written);
            if (!Check(key.setValue(name, type, Data(type, state)), "setValue"))
                return 1;
        }
    }
    platform::RegKey large;
    if (!Check(store.createKey(platform::RegRoot::LocalMachine, "Gen\\Large", large), "createKey"))
        return 1;
    for (int i = 0; i < 3; ++i) {
        std::string multi = Text(state, (1 << 20) - 2) + '\0' + '\0';
        if (!Check(
                large.setValue("Binary" + std::to_string(i), reg::kBinary, Bytes(state, 1 << 20)),
                "setValue") ||
            !Check(large.setValue("Multi" + std::to_string(i), reg::kMultiSz, multi), "setValue"))
            return 1;
        written += 2;
    }
    std::printf("%lu keys, %lu values\n", keys + 1, written);
    return 0;
}
