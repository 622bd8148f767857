#include "support/SigningKey.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <vector>

#include "testkit/FileBytes.h"

SigningKey::SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")) {
    EXPECT_NE(m_key, nullptr);
}

SigningKey::~SigningKey() { EVP_PKEY_free(m_key); }

std::string SigningKey::PublicKeyPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, m_key);
    char* data = nullptr;
    // BIO_get_mem_data only points into the BIO's buffer, so the PEM is copied out before the BIO
    // is freed.
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

void SigningKey::SignFile(const std::string& path) const {
    const std::string text = ReadFileBytes(path);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t size = 0;
    ASSERT_EQ(EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_key), 1);
    // The first call, with a null output buffer, only reports the largest signature size. The
    // second call writes the signature and sets `size` to its actual length, which may be smaller.
    ASSERT_EQ(EVP_DigestSign(context, nullptr, &size, bytes, text.size()), 1);
    std::vector<unsigned char> signature(size);
    ASSERT_EQ(EVP_DigestSign(context, signature.data(), &size, bytes, text.size()), 1);
    EVP_MD_CTX_free(context);
    std::ofstream out(path + ".sig", std::ios::binary);
    out.write(reinterpret_cast<const char*>(signature.data()), static_cast<std::streamsize>(size));
}
