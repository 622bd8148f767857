/*
 * Computes a SHA-1 digest in one OpenSSL call, failing if the library fails or the length differs
 * from Sha1Digest's size.
 */
#include "platform/Sha1.h"

#include <openssl/evp.h>

namespace platform {

bool ComputeSha1(std::string_view bytes, Sha1Digest& digest) {
    unsigned int length = 0;
    return EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) == 1 &&
           length == digest.size();
}

}  // namespace platform
