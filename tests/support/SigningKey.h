// A throwaway publisher key for tests: signs files the way the game's publisher does
// (detached SHA-256 signature in "<file>.sig") and hands out its public key as PEM.
#pragma once

#include <string>

typedef struct evp_pkey_st EVP_PKEY;

class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    std::string PublicKeyPem() const;
    // Writes the detached signature of the file's current bytes beside it.
    void SignFile(const std::string& path) const;

private:
    EVP_PKEY* m_key = nullptr;
};
