// What gathering the machine texts costs the start-up, and the price of one client-id hash.
#include <chrono>
#include <cstdio>

#include "foundation/SystemFacilities.h"
#include "foundation/SystemInfo.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main() {
    constexpr int kRounds = 50;
    const SystemFacilities machine;
    auto start = Clock::now();
    std::size_t length = 0;
    for (int i = 0; i < kRounds; ++i) {
        length += SystemInfo(machine).m_strOsVersion.size();
    }
    std::printf("SystemInfo gathered from this machine: %.0f us per gathering (%zu text bytes)\n",
                MicrosecondsSince(start) / kRounds, length / kRounds);

    constexpr int kHashes = 100000;
    start = Clock::now();
    for (int i = 0; i < kHashes; ++i) {
        length += GetSha1String("BOARD-SERIAL-0123456789BIOS-SERIAL-0123456789").size();
    }
    std::printf("GetSha1String of three serials: %.2f us per call\n", MicrosecondsSince(start) / kHashes);
}
