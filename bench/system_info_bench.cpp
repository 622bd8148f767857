// What gathering the machine texts costs the start-up, and the price of one client-id hash.
#include <cstdio>

#include "Stopwatch.h"
#include "foundation/SystemFacilities.h"
#include "foundation/SystemInfo.h"

int main() {
    constexpr int kRounds = 50;
    // One SystemFacilities serves every round, so each round times only the SystemInfo gathering.
    const SystemFacilities machine;
    Stopwatch watch;
    std::size_t length = 0;
    for (int i = 0; i < kRounds; ++i) {
        length += SystemInfo(machine).m_strOsVersion.size();
    }
    // Both figures are averages over the rounds: total microseconds and total OS version bytes,
    // each divided by kRounds.
    std::printf("SystemInfo gathered from this machine: %.0f us per gathering (%zu text bytes)\n",
                watch.Microseconds() / kRounds, length / kRounds);

    constexpr int kHashes = 100000;
    // Restarted so the hash timing leaves out the gathering above.
    watch.Restart();
    for (int i = 0; i < kHashes; ++i) {
        length += GetSha1String("BOARD-SERIAL-0123456789BIOS-SERIAL-0123456789").size();
    }
    std::printf("GetSha1String of three serials: %.2f us per call\n", watch.Microseconds() / kHashes);
}
