/*
 * Verifies a file against a detached SHA-256 signature stored beside it with a .sig suffix, using
 * a publisher's PEM public key, in steps small enough to interleave with other work. The first
 * Step runs Begin, which loads the key, reads the whole signature, opens the file and prepares the
 * verifying context. Each later Step reads one piece at the running offset and feeds it in, and
 * the read that returns nothing ends with the final check. Any failure goes through Fail, and
 * TakeVerifiedFile hands out the very descriptor that was hashed, only after a successful check.
 */
#include "platform/SignatureCheck.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/BioDeleter.h"

namespace platform {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// Reads at `offset` into `data`, retrying interruptions; -1 with errno set on failure.
ssize_t ReadAt(const FileDescriptor& file, unsigned char* data, std::size_t size, off_t offset) {
    ssize_t got;
    do {
        // pread leaves the descriptor's own position alone; the offset passed in is the only
        // position used.
        got = ::pread(file.Get(), data, size, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Opens `path` for reading only when it is a regular file. Without O_NONBLOCK a pipe
// would hold the open until a writer comes; a device is refused before it is read.
FileDescriptor OpenRegularFile(const std::string& path, const char* what, std::string* reason) {
    // O_NOCTTY keeps a terminal from becoming the controlling one. The type test below is made on
    // the opened descriptor, so the file read is the one that was tested.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.IsValid()) {
        *reason = fmt::format("{} unreadable: {}: {}", what, path, std::strerror(errno));
        return file;
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        *reason = fmt::format("{} unreadable: {}: {}", what, path, std::strerror(errno));
        return FileDescriptor();
    }
    if (!S_ISREG(status.st_mode)) {
        *reason = fmt::format("{} not a regular file: {}", what, path);
        return FileDescriptor();
    }
    return file;
}

}  // namespace

void SignatureCheck::ContextDeleter::operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }

std::string SignaturePathFor(const std::string& filePath) { return filePath + ".sig"; }

SignatureCheck::SignatureCheck(std::string filePath, std::string publicKeyPem)
    : m_filePath(std::move(filePath)), m_publicKeyPem(std::move(publicKeyPem)) {}

SignatureCheck::~SignatureCheck() = default;

// Marks the check finished with the reason, so Step answers true from now on and TakeVerifiedFile
// hands out nothing; the file and buffers are released.
void SignatureCheck::Fail(std::string reason) {
    m_reason = std::move(reason);
    m_finished = true;
    m_file = FileDescriptor();
    m_context.reset();
    m_piece = {};
}

void SignatureCheck::Begin() {
    // Set first so Begin runs once; a failure inside it also sets m_finished through Fail.
    m_begun = true;
    if (m_publicKeyPem.empty()) {
        return Fail("no publisher key");
    }
    std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(m_publicKeyPem.data(), static_cast<int>(m_publicKeyPem.size())));
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        return Fail("publisher key unreadable");
    }

    std::string reason;
    const std::string signaturePath = SignaturePathFor(m_filePath);
    const FileDescriptor signature = OpenRegularFile(signaturePath, "signature", &reason);
    if (!signature.IsValid()) {
        return Fail(reason);
    }
    // One byte more than any signature tells a longer file apart without reading it all.
    m_signature.resize(kMaxSignatureSize + 1);
    std::size_t size = 0;
    while (size < m_signature.size()) {
        // Reads at the running size, so a short read continues where the last one stopped. For
        // example, a 300-byte signature gives 300 bytes and then 0, and the loop ends.
        const ssize_t got = ReadAt(signature, m_signature.data() + size, m_signature.size() - size,
                                   static_cast<off_t>(size));
        if (got < 0) {
            return Fail(fmt::format("signature unreadable: {}: {}", signaturePath, std::strerror(errno)));
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > kMaxSignatureSize) {
        return Fail(fmt::format("signature does not match: {} is longer than {} bytes", signaturePath,
                                kMaxSignatureSize));
    }
    m_signature.resize(size);

    m_file = OpenRegularFile(m_filePath, "file", &reason);
    if (!m_file.IsValid()) {
        return Fail(reason);
    }
    m_context.reset(EVP_MD_CTX_new());
    // The key's own type picks the verification algorithm, and SHA-256 is the digest it is applied
    // to.
    if (!m_context ||
        EVP_DigestVerifyInit(m_context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return Fail("key cannot verify SHA-256 signatures");
    }
    m_piece.resize(kCheckPieceSize);
}

bool SignatureCheck::Step() {
    if (m_finished) {
        return true;
    }
    if (!m_begun) {
        Begin();
        // After Begin, false means the file is ready to be read, and true means Begin failed.
        return m_finished;
    }
    const ssize_t got = ReadAt(m_file, m_piece.data(), m_piece.size(), m_offset);
    if (got < 0) {
        Fail(fmt::format("file unreadable: {}: {}", m_filePath, std::strerror(errno)));
        return true;
    }
    // Each nonzero read feeds one piece and answers false, since more steps remain.
    if (got > 0) {
        if (EVP_DigestVerifyUpdate(m_context.get(), m_piece.data(), static_cast<std::size_t>(got)) != 1) {
            Fail("key cannot verify SHA-256 signatures");
            return true;
        }
        m_offset += got;
        return false;
    }
    // A read of zero bytes marks the end of the file, so the whole content has been hashed and the
    // signature is checked.
    if (EVP_DigestVerifyFinal(m_context.get(), m_signature.data(), m_signature.size()) != 1) {
        Fail(fmt::format("signature does not match: {}", m_filePath));
        return true;
    }
    // Success keeps m_file open for TakeVerifiedFile; only the context and the piece buffer are
    // released.
    m_finished = true;
    m_context.reset();
    m_piece = {};
    return true;
}

FileDescriptor SignatureCheck::TakeVerifiedFile() {
    // Moving the descriptor out means a second call gets an invalid one.
    return m_finished && m_reason.empty() ? std::move(m_file) : FileDescriptor();
}

}  // namespace platform
