#include "BenchArchive.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "testkit/ChildRun.h"
#include "testkit/FileBytes.h"
#include "testkit/RandomBytes.h"
#include "testkit/ZipWriter.h"

namespace {

bool Sign(const std::string& game, const std::string& key, const std::string& signature) {
    ChildOptions options;
    options.searchPath = true;
    ChildRun openssl({"openssl", "dgst", "-sha256", "-sign", key, "-out", signature, game}, options);
    return openssl.Wait(std::chrono::minutes(5)) == 0;
}

// Writes the signed game, then whatever `addContent` adds; false when anything failed.
template <class AddContent>
bool WriteSignedGame(const std::string& zipPath, const std::string& game, const std::string& signingKey,
                     int deflateLevel, AddContent addContent) {
    const std::string signature = zipPath + ".sig";
    if (!Sign(game, signingKey, signature)) {
        return false;
    }
    bool ok = true;
    try {
        ZipWriter zip(zipPath, deflateLevel);
        zip.Add({"vk/vk.exe", ReadFileBytes(game), true, 0100755});
        zip.Add({"vk/vk.exe.sig", ReadFileBytes(signature), true, 0100644});
        addContent(zip);
        zip.Close();
    } catch (const std::exception&) {
        ok = false;
    }
    std::remove(signature.c_str());
    return ok;
}

// A xorshift generator: cheap enough that making a gigabyte of content costs little
// beside its compression.
struct Xorshift {
    std::uint64_t state;
    std::uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

enum class ContentKind { Text, Code, Asset };

// Fills one file's bytes piece by piece, as the archive writer asks for them.
class ContentMaker {
public:
    ContentMaker(ContentKind kind, std::uint64_t seed) : m_kind(kind), m_random{seed | 1} {}

    void Fill(char* out, std::size_t size) {
        for (std::size_t at = 0; at < size; ++at) {
            out[at] = NextByte();
        }
    }

private:
    char NextByte() {
        if (m_left == 0) {
            Refill();
        }
        --m_left;
        return m_pending[m_left];
    }

    // Text: words of a small vocabulary; code: small values and runs of zeros; assets:
    // random bytes.
    void Refill() {
        static const std::vector<std::string> words = [] {
            std::vector<std::string> list;
            Xorshift random{12345};
            for (int i = 0; i < 512; ++i) {
                std::string word;
                for (std::uint64_t n = 2 + random.Next() % 9; n > 0; --n) {
                    word += static_cast<char>('a' + random.Next() % 26);
                }
                list.push_back(word);
            }
            return list;
        }();
        std::uint64_t r = m_random.Next();
        m_pending.clear();
        switch (m_kind) {
        case ContentKind::Text: {
            const std::string& word = words[r % words.size()];
            m_pending.push_back((r >> 20) % 12 == 0 ? '\n' : ' ');
            m_pending.insert(m_pending.end(), word.rbegin(), word.rend());
            break;
        }
        case ContentKind::Code:
            for (int i = 0; i < 8; ++i, r >>= 8) {
                m_pending.push_back((r & 0x300) ? static_cast<char>(r & 0x3f) : 0);
            }
            break;
        case ContentKind::Asset:
            for (int i = 0; i < 8; ++i, r >>= 8) {
                m_pending.push_back(static_cast<char>(r));
            }
            break;
        }
        m_left = m_pending.size();
    }

    ContentKind m_kind;
    Xorshift m_random;
    std::vector<char> m_pending;
    std::size_t m_left = 0;
};

}  // namespace

bool WriteBenchArchive(const std::string& zipPath, const std::string& game,
                       const std::string& signingKey, std::uint64_t paddingBytes) {
    return WriteSignedGame(zipPath, game, signingKey, 0, [&](ZipWriter& zip) {
        // Stored: the padding is random, compression would only cost time.
        auto random = std::make_shared<RandomBytes>(1);
        zip.AddGenerated({"vk/data.pak", "", true, 0100644}, paddingBytes,
                         [random](char* out, std::size_t size) { random->Fill(out, size); });
    });
}

bool WriteGameLikeBenchArchive(const std::string& zipPath, const std::string& game,
                               const std::string& signingKey, std::uint64_t contentBytes, int files) {
    constexpr int kFolders = 40;
    Xorshift random{42};
    std::vector<double> weights;
    double sum = 0;
    for (int i = 0; i < files; ++i) {
        weights.push_back(std::exp2(10 + 15 * static_cast<double>(random.Next() % 10000) / 10000.0));
        sum += weights.back();
    }
    return WriteSignedGame(zipPath, game, signingKey, 6, [&](ZipWriter& zip) {
        zip.Add({"vk/data/", "", true, 040755});
        std::uint64_t given = 0;
        for (int i = 0; i < files; ++i) {
            const std::uint64_t size = i + 1 == files ? contentBytes - given
                                                      : static_cast<std::uint64_t>(weights[i] / sum * contentBytes);
            given += size;
            const std::uint64_t pick = random.Next() % 20;
            const ContentKind kind = pick < 6 ? ContentKind::Text : pick < 15 ? ContentKind::Code : ContentKind::Asset;
            const std::string folder = "vk/data/pack" + std::to_string(i % kFolders) + "/";
            if (i < kFolders) {
                zip.Add({folder, "", true, 040755});
            }
            const char* extension = kind == ContentKind::Text ? ".txt" : kind == ContentKind::Code ? ".dll" : ".pak";
            auto maker = std::make_shared<ContentMaker>(kind, random.Next());
            zip.AddGenerated({folder + "file" + std::to_string(i) + extension, "", false, 0100644}, size,
                             [maker](char* out, std::size_t length) { maker->Fill(out, length); });
        }
    });
}
