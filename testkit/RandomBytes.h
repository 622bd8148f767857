// Reproducible incompressible bytes: the words of a 64-bit Mersenne twister with the
// given seed, one after another, however the stream is cut into pieces.
#pragma once

#include <cstdint>
#include <random>
#include <string>

class RandomBytes {
public:
    explicit RandomBytes(std::uint64_t seed) : m_random(seed) {}

    void Fill(char* out, std::size_t size);
    std::string Next(std::size_t size);

private:
    std::mt19937_64 m_random;
    std::uint64_t m_word = 0;
    std::size_t m_wordLeft = 0;  // bytes of m_word not handed out yet
};
