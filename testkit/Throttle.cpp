/*
 * Paces writes into an HTTP data sink. Each Send first sleeps until the bytes already sent are due
 * at the set rate, then writes at most one block.
 */
#include "testkit/Throttle.h"

#include <algorithm>
#include <thread>

namespace {

constexpr std::size_t kUnthrottledBlock = 4 * 1024 * 1024;

}  // namespace

Throttle::Throttle(std::int64_t bytesPerSecond, int blocksPerSecond)
    : m_bytesPerSecond(bytesPerSecond),
      m_block(bytesPerSecond > 0
                  ? static_cast<std::size_t>(std::max<std::int64_t>(bytesPerSecond / blocksPerSecond, 1))
                  : kUnthrottledBlock),
      m_start(std::chrono::steady_clock::now()) {}

bool Throttle::Send(httplib::DataSink& sink, const char* data, std::size_t size) {
    if (m_bytesPerSecond > 0) {
        // For example, after 250,000 bytes at 1,000,000 bytes per second, it waits until 250 ms
        // after construction.
        std::this_thread::sleep_until(m_start + std::chrono::microseconds(m_sent * 1'000'000 / m_bytesPerSecond));
    }
    const std::size_t block = std::min(size, m_block);
    if (!sink.write(data, block)) {
        return false;
    }
    m_sent += static_cast<std::int64_t>(block);
    return true;
}
