// Made-up content of a game client for the benchmarks' archives, generated while the
// archive is written, as the largest would not fit in memory. Three kinds, as a client
// holds them: text and scripts (compress about 4:1), executable code and tables (about
// 2:1), and already compressed assets (1:1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The kind of a client's file, from a random value: 6 in 20 text, 9 code, 5 assets.
ContentKind PickContentKind(std::uint64_t random);

// One file's bytes, piece by piece as the archive writer asks for them.
class ContentMaker {
public:
    ContentMaker(ContentKind kind, std::uint64_t seed);

    void Fill(char* out, std::size_t size);

private:
    // Text: words of a small vocabulary; code: small values and runs of zeros; assets:
    // random bytes.
    void Refill();

    ContentKind m_kind;
    Xorshift m_random;
    std::vector<char> m_pending;
    std::size_t m_left = 0;
};
