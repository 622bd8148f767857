// SHA-1 digests (stands for the CryptoAPI hash).
#pragma once

#include <array>
#include <string_view>

namespace platform {

using Sha1Digest = std::array<unsigned char, 20>;

// False when the digest cannot be computed.
bool ComputeSha1(std::string_view bytes, Sha1Digest& digest);

}  // namespace platform
