// Publisher check of a file before it is run (stands for Authenticode): a detached
// signature in "<file>.sig", the raw signature over the file's bytes with SHA-256
// (RSA PKCS#1 v1.5 or ECDSA), as `openssl dgst -sha256 -sign key.pem -out f.sig f` makes it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace platform {

// The detached signature's path for a file.
std::string SignaturePathFor(const std::string& filePath);

// The longest signature read: RSA keys of up to 32768 bits and every ECDSA curve fit;
// a longer file cannot be a signature and does not match.
inline constexpr std::size_t kMaxSignatureSize = 4096;
// The most of the file that one step reads and hashes.
inline constexpr std::size_t kCheckPieceSize = 1 << 20;

// One check of one file, done a step at a time so that a caller on the UI thread serves
// its window between steps, whatever the file's size. The file and its signature are
// opened read-only, close-on-exec and without blocking, and both must be regular files,
// which the opened descriptors show: a pipe, a device or a folder fails the check. The
// file that is read for the check is the file handed out, so the file that was checked
// is the file that is run even when its path is replaced afterwards.
class SignatureCheck {
public:
    // Nothing is opened before the first step.
    SignatureCheck(std::string filePath, std::string publicKeyPem);
    ~SignatureCheck();
    SignatureCheck(const SignatureCheck&) = delete;
    SignatureCheck& operator=(const SignatureCheck&) = delete;

    // Does the next bounded piece of work: the first step opens both files and reads the
    // signature, every later one hashes at most kCheckPieceSize bytes of the file.
    // Answers true once the check has its result; further steps do nothing.
    bool Step();
    // After the last step: the file's descriptor when `publicKeyPem` holds a public key
    // and the signature verifies with it; an invalid descriptor otherwise.
    FileDescriptor TakeVerifiedFile();
    // Why the check failed, naming the path and the system's error where there is one.
    const std::string& Reason() const { return m_reason; }

private:
    void Begin();
    void Fail(std::string reason);

    struct ContextDeleter {
        void operator()(EVP_MD_CTX* context) const;
    };

    std::string m_filePath;
    std::string m_publicKeyPem;
    bool m_begun = false;
    bool m_finished = false;
    FileDescriptor m_file;
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> m_context;
    std::vector<unsigned char> m_signature;
    std::vector<unsigned char> m_piece;
    off_t m_offset = 0;
    std::string m_reason;
};

}  // namespace platform
