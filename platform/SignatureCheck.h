// Publisher check of a file before it is run (stands for Authenticode): a detached
// signature in "<file>.sig", the raw signature over the file's bytes with SHA-256
// (RSA PKCS#1 v1.5 or ECDSA), as `openssl dgst -sha256 -sign key.pem -out f.sig f` makes it.
#pragma once

#include <string>

#include "platform/FileDescriptor.h"

namespace platform {

// The detached signature's path for a file.
std::string SignaturePathFor(const std::string& filePath);

// Opens the file (read-only, close-on-exec) and verifies its bytes, read through that
// descriptor, against the signature beside it. Answers the descriptor only when
// `publicKeyPem` holds a public key and the signature verifies with it, so the file that
// was checked is the file that is run even when its path is replaced afterwards; an
// invalid descriptor otherwise, with `reason` (may be null) saying why.
FileDescriptor OpenVerifiedFile(const std::string& filePath, const std::string& publicKeyPem,
                                std::string* reason);

}  // namespace platform
