/*
 * Tests SystemInfo, which takes the MAC address, processor, memory, OS version and client id texts
 * from a SystemFacilities source as it is constructed. FakeFacilities answers from public fields,
 * so each case changes one field and reads the matching SystemInfo member. Failures show as
 * "unkown" in several members. GetSha1String, the digest behind the client id, is checked on its
 * own. The last test uses the real machine through the shared GetInstance object.
 */
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <thread>

#include "foundation/SystemFacilities.h"
#include "foundation/SystemInfo.h"

namespace {

using platform::NetworkAdapter;
using Serials = std::optional<std::vector<std::string>>;

// Controlled answers in place of the machine's.
class FakeFacilities : public SystemFacilities {
public:
    std::string cpu = "Test CPU @ 3.00GHz";
    // An empty list rather than nullopt: by default the adapters can be read, but none has a
    // gateway.
    std::optional<std::vector<NetworkAdapter>> adapters = std::vector<NetworkAdapter>{};
    std::optional<platform::OsVersionNumbers> version = platform::OsVersionNumbers{6, 1, 0};
    // 8 GiB physical becomes 8192 MB, and 2 GiB less 128 KiB virtual is 2047.875 MiB, shown as
    // 2047 MB, so the MB figures are whole mebibytes rounded down.
    platform::MemoryStatus memory{8ull << 30, (1ull << 31) - (128ull << 10)};
    std::array<Serials, 3> serials{std::vector<std::string>{"BOARD-1"}, std::vector<std::string>{"BIOS-2"},
                                   std::vector<std::string>{"OS-3"}};

    std::string ProcessorName() const override { return cpu; }
    bool NetworkAdapters(std::vector<NetworkAdapter>& out) const override {
        // On failure the output still receives a bogus adapter, so the MAC cases pass only if
        // SystemInfo ignores the output whenever the call returns false.
        out = adapters.value_or(std::vector<NetworkAdapter>{{"garbage", {1}, "10.0.0.1"}});
        return adapters.has_value();
    }
    bool OsVersion(platform::OsVersionNumbers& out) const override {
        // Likewise zeros are written even on failure; only the return value tells success.
        out = version.value_or(platform::OsVersionNumbers{});
        return version.has_value();
    }
    platform::MemoryStatus MemoryStatus() const override { return memory; }
    Serials SerialNumbers(platform::SerialQuery query) const override {
        // The query's numeric value indexes the array; in the cases, slots 0, 1 and 2 are labelled
        // baseboard, BIOS and OS.
        return serials[static_cast<std::size_t>(query)];
    }
};

NetworkAdapter Adapter(unsigned char last, const std::string& gateway) {
    // Addresses differ only in their last byte, so the expected MAC shows which adapter was
    // chosen.
    return {"eth" + std::to_string(last), {0x0a, 0xbc, 0xde, 0xf0, 0x12, last}, gateway};
}

}  // namespace

TEST(SystemInfo, MacIsTheFirstAdapterWithAGateway) {
    std::vector<NetworkAdapter> six;
    for (unsigned char i = 1; i <= 5; ++i) {
        six.push_back(Adapter(i, "0.0.0.0"));
    }
    six.push_back(Adapter(6, "192.168.1.1"));
    const struct {
        const char* name;
        std::optional<std::vector<NetworkAdapter>> adapters;
        std::string mac;
    } cases[] = {
        {"list cannot be read", std::nullopt, "unkown"},
        {"no adapter", std::vector<NetworkAdapter>{}, "unkown"},
        {"only 0.0.0.0 gateways", std::vector{Adapter(1, "0.0.0.0"), Adapter(2, "0.0.0.0")}, "unkown"},
        {"gateway on the sixth of six", six, "0A-BC-DE-F0-12-06"},
        {"two with gateways: the first", std::vector{Adapter(1, "0.0.0.0"), Adapter(2, "10.0.0.1"), Adapter(3, "10.1.0.1")},
         "0A-BC-DE-F0-12-02"},
        {"empty gateway text is taken", std::vector{Adapter(1, ""), Adapter(2, "10.0.0.1")}, "0A-BC-DE-F0-12-01"},
        {"short address padded to six pairs", std::vector{NetworkAdapter{"tun0", {0xff, 0x01}, "10.8.0.1"}},
         "FF-01-00-00-00-00"},
        {"no address at all", std::vector{NetworkAdapter{"tun0", {}, "10.8.0.1"}}, "00-00-00-00-00-00"},
        {"long address cut to six pairs",
         std::vector{NetworkAdapter{"ib0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "10.8.0.1"}}, "01-02-03-04-05-06"},
    };
    for (const auto& c : cases) {
        FakeFacilities facilities;
        facilities.adapters = c.adapters;
        EXPECT_EQ(SystemInfo(facilities).m_strMac, c.mac) << c.name;
    }
}

TEST(SystemInfo, OsVersionRunsVersionProcessorAndMemoryTogether) {
    FakeFacilities facilities;
    const SystemInfo info(facilities);
    EXPECT_EQ(info.m_strCpu, "Test CPU @ 3.00GHz");
    EXPECT_EQ(info.m_strMemory, "physical memory:8192 MB virtual memory:2047 MB");
    // The OS text is the version, processor and memory texts joined with no separator.
    EXPECT_EQ(info.m_strOsVersion,
              "Version major:6 minor:1 build:0Test CPU @ 3.00GHzphysical memory:8192 MB virtual memory:2047 MB");
}

TEST(SystemInfo, MissingPartsLeaveTheirFailureTexts) {
    FakeFacilities facilities;
    facilities.cpu.clear();
    facilities.version.reset();
    // 2^20 − 1 bytes round down to 0 MB, and 128 TiB is 128 × 2^20 = 134217728 MB, which must come
    // out whole.
    facilities.memory = {(1ull << 20) - 1, 128ull << 40};
    const SystemInfo info(facilities);
    EXPECT_EQ(info.m_strCpu, "");
    // Only the version part falls back to "unkown"; the empty processor name adds nothing between
    // it and the memory text.
    EXPECT_EQ(info.m_strOsVersion, "unkownphysical memory:0 MB virtual memory:134217728 MB");
}

// The id is the SHA-1 of the serials joined in query order, and for each query only the last
// object's serial counts, so {"A","B"} contributes B. Queries with no objects add nothing, and
// none at all hashes zero bytes, the same digest as GetSha1String(""). Any failed query turns the
// whole id into "unkown", even after good ones.
TEST(SystemInfo, ClientUidHashesTheThreeSerialsInQueryOrder) {
    const Serials none = std::vector<std::string>{};
    const struct {
        const char* name;
        std::array<Serials, 3> serials;
        std::string uid;
    } cases[] = {
        {"baseboard, BIOS, OS", {std::vector<std::string>{"BOARD-1"}, std::vector<std::string>{"BIOS-2"},
                                 std::vector<std::string>{"OS-3"}},
         "6ebd566a12ca0eb562ae25b4cbc7fb38ec100381"},
        {"last of several objects wins", {std::vector<std::string>{"A", "B"}, std::vector<std::string>{"2"},
                                          std::vector<std::string>{"OS-3"}},
         "877368e56e0db99b9833aa84866da144c0dbbc44"},
        {"queries without objects add nothing", {none, none, std::vector<std::string>{"OS-3"}},
         "29ddd9044b09964967c1d27dcb08c8fe985acb77"},
        {"no object at all hashes zero bytes", {none, none, none}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"non-ASCII serial hashed as UTF-8", {std::vector<std::string>{"主板序列号"}, none, none},
         "edfa0d0ddeb214f92af7bc6c31388d711247446d"},
        {"third query fails after two good ones",
         {std::vector<std::string>{"BOARD-1"}, std::vector<std::string>{"BIOS-2"}, std::nullopt}, "unkown"},
        {"first query fails", {std::nullopt, std::vector<std::string>{"BIOS-2"}, none}, "unkown"},
    };
    for (const auto& c : cases) {
        FakeFacilities facilities;
        facilities.serials = c.serials;
        EXPECT_EQ(SystemInfo(facilities).m_strClientUid, c.uid) << c.name;
    }
}

TEST(GetSha1String, FortyLowerCaseDigitsOfTheUtf8Bytes) {
    // The non-ASCII text gives the same digest as the Chinese serial case above, so both hash the
    // same UTF-8 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"ABC", "3c01bdbb26f358bab27f267924aa2c9a03fcfdb8"},
        {"主板序列号", "edfa0d0ddeb214f92af7bc6c31388d711247446d"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(GetSha1String(text), digest) << text;
    }
}

TEST(SystemInfo, OneInstanceGatheredFromTheMachine) {
    SystemInfo* seen[2] = {};
    // Two threads race for the first call, and both must receive the same object.
    std::thread first([&] { seen[0] = &SystemInfo::GetInstance(); });
    std::thread second([&] { seen[1] = &SystemInfo::GetInstance(); });
    first.join();
    second.join();
    ASSERT_EQ(seen[0], seen[1]);

    const SystemInfo& info = *seen[0];
    EXPECT_TRUE(std::regex_match(info.m_strMac, std::regex("unkown|([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << info.m_strMac;
    EXPECT_TRUE(std::regex_match(info.m_strMemory, std::regex(R"(physical memory:[1-9]\d* MB virtual memory:[1-9]\d* MB)")))
        << info.m_strMemory;
    // The version part is recovered by cutting the lengths of the processor and memory texts off
    // the end.
    EXPECT_TRUE(std::regex_match(info.m_strOsVersion.substr(0, info.m_strOsVersion.size() - info.m_strCpu.size() -
                                                                info.m_strMemory.size()),
                                 std::regex(R"(Version major:\d+ minor:\d+ build:\d+)")))
        << info.m_strOsVersion;
    EXPECT_TRUE(info.m_strOsVersion.ends_with(info.m_strCpu + info.m_strMemory));
    // On Linux no serial query fails, so the id is always a digest.
    EXPECT_TRUE(std::regex_match(info.m_strClientUid, std::regex("[0-9a-f]{40}"))) << info.m_strClientUid;
    // On a build with 8-byte pointers the test expects IsWow64 to report true.
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(info.IsWow64());
    }
}
