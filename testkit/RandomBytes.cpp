/*
 * Cuts each word from m_random() into bytes and carries a word's leftover bytes into the next
 * Fill, so with an 8-byte word two 3-byte calls share one word.
 */
#include "testkit/RandomBytes.h"

#include <algorithm>
#include <cstring>

void RandomBytes::Fill(char* out, std::size_t size) {
    while (size > 0) {
        if (m_wordLeft == 0) {
            m_word = m_random();
            m_wordLeft = sizeof m_word;
        }
        const std::size_t take = std::min(size, m_wordLeft);
        std::memcpy(out, reinterpret_cast<const char*>(&m_word) + (sizeof m_word - m_wordLeft), take);
        m_wordLeft -= take;
        out += take;
        size -= take;
    }
}

std::string RandomBytes::Next(std::size_t size) {
    std::string bytes(size, '\0');
    Fill(bytes.data(), size);
    return bytes;
}
