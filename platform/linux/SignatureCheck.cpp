#include "platform/SignatureCheck.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <iterator>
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

bool Fail(std::string* reason, const char* text) {
    if (reason) {
        *reason = text;
    }
    return false;
}

}  // namespace

std::string SignaturePathFor(const std::string& filePath) { return filePath + ".sig"; }

bool VerifyFileSignature(const std::string& filePath, const std::string& publicKeyPem,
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

    std::ifstream signatureFile(SignaturePathFor(filePath), std::ios::binary);
    if (!signatureFile) {
        return Fail(reason, "signature missing");
    }
    const std::vector<unsigned char> signature((std::istreambuf_iterator<char>(signatureFile)),
                                               std::istreambuf_iterator<char>());

    std::ifstream file(filePath, std::ios::binary);
    if (!file) {
        return Fail(reason, "file missing");
    }
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return Fail(reason, "key cannot verify SHA-256 signatures");
    }
    std::vector<char> buffer(1 << 16);
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        if (got > 0 && EVP_DigestVerifyUpdate(context.get(), buffer.data(), got) != 1) {
            return Fail(reason, "file unreadable");
        }
    }
    if (file.bad()) {
        return Fail(reason, "file unreadable");
    }
    if (EVP_DigestVerifyFinal(context.get(), signature.data(), signature.size()) != 1) {
        return Fail(reason, "signature does not match");
    }
    return true;
}

}  // namespace platform
