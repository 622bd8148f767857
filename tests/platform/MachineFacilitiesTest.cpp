// The machine facilities against this machine's own files, read independently here.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <fmt/format.h>

#include "platform/HardwareSerials.h"
#include "platform/MemoryStatus.h"
#include "platform/NetworkAdapters.h"
#include "platform/OsBitness.h"
#include "platform/OsVersion.h"
#include "platform/ProcessorName.h"
#include "platform/UrlEscape.h"
#include "testkit/FileBytes.h"

TEST(NetworkAdapters, MatchTheKernelsInterfacesWithoutLoopback) {
    std::vector<platform::NetworkAdapter> adapters;
    ASSERT_TRUE(platform::GetNetworkAdapters(adapters));
    int lastIndex = 0;
    for (const auto& adapter : adapters) {
        const std::string sys = "/sys/class/net/" + adapter.name;
        // A /sys type of 772 marks the loopback interface, which the adapter list must leave out.
        EXPECT_NE(std::stoi(ReadFileBytes(sys + "/type")), 772) << adapter.name << " is loopback";
        const int index = std::stoi(ReadFileBytes(sys + "/ifindex"));
        // ifindex must rise strictly through the list, so adapters come in the order the system
        // numbers them.
        EXPECT_GT(index, lastIndex) << "system order";
        lastIndex = index;
        std::string address;
        for (const unsigned char byte : adapter.address) {
            // Bytes are joined as two-digit lower-case hex with colons, the form /sys prints
            // followed by a newline.
            address += fmt::format("{}{:02x}", address.empty() ? "" : ":", byte);
        }
        EXPECT_EQ(address + "\n", ReadFileBytes(sys + "/address")) << adapter.name;
        // Every listed adapter must carry a gateway written as four dotted numbers.
        EXPECT_TRUE(std::regex_match(adapter.gateway, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << adapter.gateway;
    }
    std::size_t listed = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        // The comparison adds 1 for each non-loopback interface, giving the count the adapter list
        // must equal.
        listed += std::stoi(ReadFileBytes(entry.path().string() + "/type")) != 772;
    }
    EXPECT_EQ(adapters.size(), listed);
}

TEST(ProcessorName, IsTheFirstModelNameWithoutItsKey) {
    std::smatch match;
    const std::string cpuinfo = ReadFileBytes("/proc/cpuinfo");
    // Only the first model name line counts, the blank after the colon is not part of the value,
    // and a cpuinfo with no such line must give an empty name.
    const bool listed = std::regex_search(cpuinfo, match, std::regex("model name[ \t]*: ?([^\n]*)"));
    EXPECT_EQ(platform::GetProcessorName(), listed ? match[1].str() : "");
}

TEST(OsVersion, IsTheKernelsReleaseNumbers) {
    std::smatch match;
    const std::string release = ReadFileBytes("/proc/sys/kernel/osrelease");
    // Major and minor are required; a release without a third number is compared against build 0.
    ASSERT_TRUE(std::regex_search(release, match, std::regex(R"(^(\d+)\.(\d+)(?:\.(\d+))?)")));
    platform::OsVersionNumbers version;
    ASSERT_TRUE(platform::GetOsVersion(version));
    EXPECT_EQ(version.major, std::stoi(match[1]));
    EXPECT_EQ(version.minor, std::stoi(match[2]));
    EXPECT_EQ(version.build, match[3].matched ? std::stoi(match[3]) : 0);
}

TEST(MemoryStatus, PhysicalIsMemTotalAndVirtualFollowsTheAddressSpaceLimit) {
    std::smatch match;
    const std::string meminfo = ReadFileBytes("/proc/meminfo");
    ASSERT_TRUE(std::regex_search(meminfo, match, std::regex(R"(MemTotal:\s+(\d+) kB)")));
    const platform::MemoryStatus unlimited = platform::GetMemoryStatus();
    // MemTotal is in KiB, so multiplying by 1024 gives bytes.
    EXPECT_EQ(unlimited.totalPhysical, std::stoull(match[1]) * 1024);
    // At least 2 GiB, 2 << 30 bytes, before this test sets any limit of its own.
    EXPECT_GE(unlimited.totalVirtual, std::uint64_t{2} << 30);

    // Far above what this process (sanitizer shadow included) already maps.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    const rlimit saved = limit;
    // 100 TiB, 100 << 40 bytes, as the soft limit; the reported total must be the smaller of it
    // and the figure read before.
    limit.rlim_cur = std::uint64_t{100} << 40;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < limit.rlim_cur) {
        GTEST_SKIP() << "hard address-space limit below the test value";
    }
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    EXPECT_EQ(platform::GetMemoryStatus().totalVirtual, std::min<std::uint64_t>(limit.rlim_cur, unlimited.totalVirtual));
    // The saved limits are put back so later tests run under the original address-space cap.
    setrlimit(RLIMIT_AS, &saved);
}

TEST(HardwareSerials, EachQueryReadsItsFileAndUnreadableReturnsNoObject) {
    const std::pair<platform::SerialQuery, const char*> queries[] = {
        {platform::SerialQuery::Baseboard, "/sys/class/dmi/id/board_serial"},
        {platform::SerialQuery::Bios, "/sys/class/dmi/id/product_serial"},
        {platform::SerialQuery::OperatingSystem, "/etc/machine-id"},
    };
    for (const auto& [query, path] : queries) {
        // Every query must return a value, even when its file cannot be read; only the list's
        // contents differ.
        const auto serials = platform::QuerySerialNumbers(query);
        ASSERT_TRUE(serials.has_value()) << path;
        std::ifstream file(path);
        std::string firstLine;
        if (file && std::getline(file, firstLine)) {
            ASSERT_EQ(serials->size(), 1u) << path;
            // Trailing blanks, tabs and carriage returns are cut; for an all-blank line
            // find_last_not_of gives npos, and npos plus one wraps to 0, so the expected serial is
            // empty.
            EXPECT_EQ(serials->front(), firstLine.substr(0, firstLine.find_last_not_of(" \t\r") + 1)) << path;
        } else {
            EXPECT_TRUE(serials->empty()) << path;
        }
    }
}

TEST(OsBitness, A64BitProcessRunsOnA64BitSystem) {
    // Only a 64-bit build proves the system is 64-bit; a 32-bit process could run on either.
    if (sizeof(void*) != 8) {
        GTEST_SKIP() << "32-bit build";
    }
    EXPECT_TRUE(platform::IsOperatingSystem64Bit());
}

TEST(UrlEscape, EscapesEverythingButUnreservedBytes) {
    // Unreserved bytes stay; the rest, including '/', '%', each UTF-8 byte and an embedded NUL
    // kept by the explicit length 8, become %XX with upper-case hex.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c=d/e?f#g+h%i", "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%25i"},
        {"中文", "%E4%B8%AD%E6%96%87"},
        {"Version major:6 minor:1 build:0", "Version%20major%3A6%20minor%3A1%20build%3A0"},
        {std::string("nul\0byte", 8), "nul%00byte"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(platform::UrlEscapeSegment(text), escaped) << text;
    }
}
