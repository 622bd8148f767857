// Paces one answer's body: on average at most `bytesPerSecond`, sent in blocks of a
// 1/`blocksPerSecond` second's worth, each at full speed. The clock starts when the
// object is made. Unthrottled (0 bytes per second), blocks are large, so the server is
// not what limits a transfer.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>

class Throttle {
public:
    Throttle(std::int64_t bytesPerSecond, int blocksPerSecond);

    // Waits until the bytes sent so far are due, then writes the next block of `data`: at
    // most `size` bytes. False when the connection took none.
    bool Send(httplib::DataSink& sink, const char* data, std::size_t size);

private:
    std::int64_t m_bytesPerSecond;
    std::size_t m_block;
    std::chrono::steady_clock::time_point m_start;
    std::int64_t m_sent = 0;
};
