// What the registry stand-in costs a start: each call opens its hive file and runs one
// transaction, so a write pays for a journal sync. Figures for a write (create, set,
// close), a read (open, query, close), and writes while three other processes write too.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Stopwatch.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyHandle.h"
#include "testkit/ChildRun.h"
#include "testkit/TempDir.h"

using namespace platform;

namespace {

constexpr const char* kKey = "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl";

void Write(int i) {
    RegistryKeyHandle key;
    RegCreateKeyEx(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS, key.Put(), nullptr);
    const DWORD value = 11001;
    RegSetValueEx(key.Get(), "v" + std::to_string(i % 16), REG_DWORD, &value, sizeof(value));
}

void Read(int i) {
    RegistryKeyHandle key;
    RegOpenKeyEx(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE, key.Put());
    DWORD value = 0;
    DWORD size = sizeof(value);
    RegQueryValueEx(key.Get(), "v" + std::to_string(i % 16), nullptr, &value, &size);
}

}  // namespace

int main() {
    const TempDir scratch("velkar-registry-bench");
    const std::string& folder = scratch.Path();
    SetRegistryHivePaths(folder + "/HKCU.sqlite", folder + "/HKLM.sqlite");

    constexpr int kCalls = 300;
    Stopwatch watch;
    for (int i = 0; i < kCalls; ++i) {
        Write(i);
    }
    std::printf("registry write (create key, set value, close): %.0f us per write\n",
                watch.Microseconds() / kCalls);

    watch.Restart();
    for (int i = 0; i < kCalls; ++i) {
        Read(i);
    }
    std::printf("registry read (open key, query value, close): %.0f us per read\n",
                watch.Microseconds() / kCalls);

    constexpr int kProcesses = 4;
    watch.Restart();
    std::vector<std::unique_ptr<ChildRun>> writers;
    for (int p = 0; p < kProcesses; ++p) {
        writers.push_back(std::make_unique<ChildRun>([] {
            for (int i = 0; i < kCalls; ++i) {
                Write(i);
            }
            return 0;
        }));
    }
    for (const auto& writer : writers) {
        writer->Wait(std::chrono::minutes(10));
    }
    std::printf("registry write with %d processes writing one hive: %.0f us per write\n",
                kProcesses, watch.Microseconds() / (kCalls * kProcesses));
}
