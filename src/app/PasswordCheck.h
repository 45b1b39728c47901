#pragma once

#include <string>
#include <string_view>

namespace app {

// Whether a decrypted Database Index shows that the key was the right one: an index without lines
// accepts any key; otherwise every line needs a non-empty first field, a second field, and a fifth
// field (the seal) of exactly 32 hexadecimal digits. Under a wrong key the bytes are noise and
// fail.
bool DatabaseIndexAcceptsKey(std::string_view plainIndex);

// The plain working copy of a stored file.
inline std::string PlainTwinOf(const std::string& path) {
    return path + "084261495k";
}

} // namespace app
