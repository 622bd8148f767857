// Publisher check of a file before it is run (stands for Authenticode): a detached
// signature in "<file>.sig", the raw signature over the file's bytes with SHA-256
// (RSA PKCS#1 v1.5 or ECDSA), as `openssl dgst -sha256 -sign key.pem -out f.sig f` makes it.
#pragma once

#include <string>

namespace platform {

// The detached signature's path for a file.
std::string SignaturePathFor(const std::string& filePath);

// True only when `publicKeyPem` holds a public key and the signature beside the file
// verifies over the file's bytes with it. A missing file, signature or key is a failure;
// `reason` (may be null) says which.
bool VerifyFileSignature(const std::string& filePath, const std::string& publicKeyPem,
                         std::string* reason);

}  // namespace platform
