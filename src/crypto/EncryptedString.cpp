#include "crypto/EncryptedString.h"

#include "crypto/CAescipher.h"
#include "crypto/EncryptedFile.h"
#include "platform/RecordText.h"

#include <cstring>
#include <optional>
#include <vector>

namespace crypto {

namespace {

constexpr uint8_t kStoredZero = 0x7F;
// Above this many ambiguous bytes in one block only the plain reading is tried.
constexpr int kMaxAmbiguousBytes = 12;

bool IsTextByte(uint8_t byte) {
    return byte >= 32 && byte <= 126;
}

std::string EscapeForString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (IsTextByte(byte) && c != '%') {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
    }
    return out;
}

// Finds the text by trying, block by block, every reading of the block's stored 0x7F bytes.
class StringReader {
public:
    StringReader(std::string_view stored, const FileKey& key, const Iv& iv) : stored_(stored) {
        aes_.Init(CAescipher::kModeEcb, CAescipher::kDecrypt, key.data(), CAescipher::kKey256);
        std::memcpy(iv_, iv.data(), 16);
    }

    // The text of the first reading whose LF ends it where the stored form says a text ends; empty
    // when no reading does.
    std::optional<std::string> terminatedText() {
        std::string text;
        const uint8_t zeros[16] = {};
        if (read(0, iv_, zeros, text))
            return text;
        return std::nullopt;
    }

    // Every stored 0x7F read as 0x00; the text ends at its first byte outside 32 to 126.
    std::string plainReading() {
        std::string text;
        uint8_t chain[16];
        std::memcpy(chain, iv_, 16);
        for (size_t i = 0; i < blocks(); ++i) {
            uint8_t cipher[16], plain[16];
            storedBlock(i, 0, cipher);
            aes_.DecryptBlock(cipher, plain);
            for (int j = 0; j < 16; ++j)
                plain[j] ^= chain[j];
            for (const uint8_t byte : plain) {
                if (!IsTextByte(byte))
                    return text;
                text.push_back(static_cast<char>(byte));
            }
            std::memcpy(chain, cipher, 16);
        }
        return text;
    }

private:
    size_t blocks() const { return stored_.size() / 16; }

    std::vector<int> ambiguousPositions(size_t block) const {
        std::vector<int> positions;
        for (int j = 0; j < 16; ++j)
            if (static_cast<uint8_t>(stored_[block * 16 + j]) == kStoredZero)
                positions.push_back(j);
        return positions;
    }

    // The block with the ambiguous bytes chosen by the bits of `variant` (bit set: a real 0x7F).
    void storedBlock(size_t block, uint32_t variant, uint8_t out[16]) const {
        int bit = 0;
        for (int j = 0; j < 16; ++j) {
            const auto byte = static_cast<uint8_t>(stored_[block * 16 + j]);
            if (byte == kStoredZero)
                out[j] = (variant >> bit++) & 1 ? kStoredZero : 0;
            else
                out[j] = byte;
        }
    }

    // The LF at `position` of `block` ends the text only where the encryption would have put it:
    // in the last block, with the cipher input behind it repeating the previous block's; or at a
    // block's end, followed by one repeated block.
    bool endsHere(size_t block, int position, const uint8_t raw[16],
                  const uint8_t previousRaw[16]) const {
        if (position == 15)
            return block + 2 == blocks() &&
                   stored_.substr(block * 16, 16) == stored_.substr((block + 1) * 16, 16);
        return block + 1 == blocks() &&
               std::memcmp(raw + position + 1, previousRaw + position + 1, 15 - position) == 0;
    }

    bool read(size_t block, const uint8_t chain[16], const uint8_t previousRaw[16],
              std::string& text) const {
        if (block >= blocks())
            return false;
        const size_t ambiguous = ambiguousPositions(block).size();
        const uint32_t variants =
            ambiguous > kMaxAmbiguousBytes ? 1u : (1u << static_cast<uint32_t>(ambiguous));
        const size_t keep = text.size();
        for (uint32_t variant = 0; variant < variants; ++variant) {
            uint8_t cipher[16], raw[16];
            storedBlock(block, variant, cipher);
            aes_.DecryptBlock(cipher, raw);
            text.resize(keep);
            bool whole = true;
            for (int j = 0; j < 16 && whole; ++j) {
                const auto byte = static_cast<uint8_t>(raw[j] ^ chain[j]);
                if (byte == '\n' && endsHere(block, j, raw, previousRaw))
                    return true;
                whole = IsTextByte(byte);
                text.push_back(static_cast<char>(byte));
            }
            if (whole && read(block + 1, cipher, raw, text))
                return true;
        }
        text.resize(keep);
        return false;
    }

    std::string_view stored_;
    CAescipher aes_;
    uint8_t iv_[16];
};

} // namespace

std::string EncryptString(std::string_view text, const FileKey& key, const Iv& iv) {
    const bool terminated = !text.empty() && text.back() == '\n';
    std::string escaped = EscapeForString(terminated ? text.substr(0, text.size() - 1) : text);
    if (terminated)
        escaped.push_back('\n');

    std::string stored = EncryptBytes(escaped, key, iv);
    // A text that fills its blocks still gets one more, whose cipher input repeats the last one's
    // (all zeros for the empty text).
    if (escaped.size() % 16 == 0) {
        if (stored.empty()) {
            CAescipher aes;
            aes.Init(CAescipher::kModeEcb, CAescipher::kEncrypt, key.data(), CAescipher::kKey256);
            uint8_t zeros[16] = {}, block[16];
            aes.EncryptBlock(zeros, block);
            stored.assign(reinterpret_cast<const char*>(block), 16);
        } else {
            stored += stored.substr(stored.size() - 16);
        }
    }
    for (char& c : stored)
        if (c == '\0')
            c = static_cast<char>(kStoredZero);
    return stored;
}

std::string DecryptString(std::string_view stored, const FileKey& key, const Iv& iv) {
    StringReader reader(stored, key, iv);
    std::optional<std::string> text = reader.terminatedText();
    return platform::UnescapeRecordText(text ? *text : reader.plainReading());
}

} // namespace crypto
