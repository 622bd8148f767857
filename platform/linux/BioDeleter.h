// Frees an OpenSSL BIO held by a std::unique_ptr.
#pragma once

#include <openssl/bio.h>

namespace platform {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace platform
