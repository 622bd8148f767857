#include "platform/SignatureCheck.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

FileDescriptor Fail(std::string* reason, const char* text) {
    if (reason) {
        *reason = text;
    }
    return FileDescriptor();
}

// Hands each piece of the file, read from its start, to `consume`; false when the file
// is not open, cannot be read, or `consume` refuses a piece.
template <typename Consume>
bool ReadAll(const FileDescriptor& file, Consume consume) {
    if (!file.IsValid()) {
        return false;
    }
    std::vector<unsigned char> buffer(1 << 16);
    off_t offset = 0;
    while (true) {
        const ssize_t got = ::pread(file.Get(), buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!consume(buffer.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        offset += got;
    }
}

}  // namespace

std::string SignaturePathFor(const std::string& filePath) { return filePath + ".sig"; }

FileDescriptor OpenVerifiedFile(const std::string& filePath, const std::string& publicKeyPem,
                                std::string* reason) {
    if (publicKeyPem.empty()) {
        return Fail(reason, "no publisher key");
    }
    std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        return Fail(reason, "publisher key unreadable");
    }

    std::vector<unsigned char> signature;
    if (!ReadAll(FileDescriptor(::open(SignaturePathFor(filePath).c_str(), O_RDONLY | O_CLOEXEC)),
                 [&](const unsigned char* data, std::size_t size) {
                     signature.insert(signature.end(), data, data + size);
                     return true;
                 })) {
        return Fail(reason, "signature missing");
    }

    FileDescriptor file(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsValid()) {
        return Fail(reason, "file missing");
    }
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return Fail(reason, "key cannot verify SHA-256 signatures");
    }
    if (!ReadAll(file, [&](const unsigned char* data, std::size_t size) {
            return EVP_DigestVerifyUpdate(context.get(), data, size) == 1;
        })) {
        return Fail(reason, "file unreadable");
    }
    if (EVP_DigestVerifyFinal(context.get(), signature.data(), signature.size()) != 1) {
        return Fail(reason, "signature does not match");
    }
    return file;
}

}  // namespace platform
