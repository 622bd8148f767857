/*
 * Generates a file's bytes on demand in one of three kinds. PickContentKind picks the kind. A
 * ContentMaker's Refill turns one Xorshift value into a short piece, stored back to front in
 * m_pending. Fill hands that piece out from the back and calls Refill again whenever m_left
 * reaches zero.
 */
#include "GameContent.h"

#include <string>

ContentKind PickContentKind(std::uint64_t random) {
    // Example: 47 leaves 7, which falls in the 6 to 14 band, so the kind is Code.
    const std::uint64_t pick = random % 20;
    return pick < 6 ? ContentKind::Text : pick < 15 ? ContentKind::Code : ContentKind::Asset;
}

// Setting the low bit keeps the state nonzero, a state xorshift would never leave.
ContentMaker::ContentMaker(ContentKind kind, std::uint64_t seed) : m_kind(kind), m_random{seed | 1} {}

void ContentMaker::Fill(char* out, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at) {
        if (m_left == 0) {
            Refill();
        }
        out[at] = m_pending[--m_left];
    }
}

void ContentMaker::Refill() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        Xorshift random{12345};
        for (int i = 0; i < 512; ++i) {
            std::string word;
            // With the fixed seed, every run gets the same 512 words, each of 2 to 10 letters.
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
        // Taken from the back: the separator comes after the word.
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
