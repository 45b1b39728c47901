#include "crypto/PasswordProof.h"

#include "crypto/EncryptedFile.h"
#include "platform/FileError.h"

namespace crypto {

bool PasswordProofOpens(const std::string& path, const FileKey& key) {
    try {
        return DecryptToMemory(path, key, IndexIv(),
                               StoreCall{MissingInput::Silent, {}, nullptr, nullptr})
                   .text == kPasswordProofText;
    } catch (const platform::FileError&) {
        return false;
    }
}

void StorePasswordProof(const std::string& path, const FileKey& key) {
    EncryptFromMemory(path, kPasswordProofText, key, IndexIv());
}

} // namespace crypto
