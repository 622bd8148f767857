// Entries decoded on both sides of a worker's whole-entry buffer: inflated in one call
// when they fit, streamed when they do not. Either way the bytes arrive whole, and
// damaged data fails the run at that entry as it always did.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <tuple>
#include <zip.h>

#include "ArchiveExtractionFixture.h"
#include "install/extraction/EntryDecoder.h"
#include "install/extraction/ZipArchive.h"
#include "support/LogFile.h"
#include "support/TestZip.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBound = EntryDecoder::kBufferBytes;

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        c = static_cast<char>(random());
    }
    return data;
}

class EntryDecoding : public ArchiveExtraction {
protected:
    std::uint64_t CompressedSize(const std::string& name) {
        const ZipArchive zip(m_archive);
        zip_stat_t stat;
        zip_stat_init(&stat);
        const bool found = zip.IsOpen() && zip_stat(zip.Get(), name.c_str(), 0, &stat) == 0;
        return found ? stat.comp_size : 0;
    }

    std::uint32_t U32At(std::size_t offset) {
        const std::string bytes = ReadFileBytes(m_archive).substr(offset, 4);
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        }
        return value;
    }

    void PutU32At(std::size_t offset, std::uint32_t value) {
        std::string bytes(4, '\0');
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[i] = static_cast<char>(value >> (8 * i));
        }
        PatchAt(offset, bytes);
    }
};

enum class Damage { BrokenStream, DeclaredLonger, DeclaredShorter, CompressedCut, WrongCrc };

struct DamageCase {
    std::string what;
    std::size_t size;
    Damage damage;
    std::string error;  // the ERROR line that names the entry and its fault
};

void PrintTo(const DamageCase& param, std::ostream* out) { *out << param.what; }

class DamagedEntry : public EntryDecoding, public testing::WithParamInterface<DamageCase> {};

// The damaged entry sits between two good ones: the one before stays, nothing of it or
// of the one after is left, and only the entry before is reported.
TEST_P(DamagedEntry, FailsTheRunAtThatEntry) {
    const DamageCase& param = GetParam();
    WriteTestZip(m_archive, {{"first.txt", "1"}, {"data.bin", SampleData(param.size, 3)}, {"last.txt", "3"}});
    const std::string archive = ReadFileBytes(m_archive);
    const std::size_t local = archive.find("data.bin") - 30;
    const std::size_t central = archive.find("data.bin", local + 31) - 46;
    ASSERT_EQ(archive.substr(local, 4), "PK\x03\x04");
    ASSERT_EQ(archive.substr(central, 4), "PK\x01\x02");
    const std::size_t data = local + 30 + U32At(local + 26) % 0x10000 + U32At(local + 28) % 0x10000;
    // The same field in the local header and in the central directory.
    const auto change = [&](std::size_t localField, std::size_t centralField, std::int64_t by) {
        PutU32At(local + localField, static_cast<std::uint32_t>(U32At(local + localField) + by));
        PutU32At(central + centralField, static_cast<std::uint32_t>(U32At(central + centralField) + by));
    };
    switch (param.damage) {
    case Damage::BrokenStream:
        PatchAt(data + 200, std::string(64, '\xff'));
        break;
    case Damage::DeclaredLonger:
        change(22, 24, 1);
        break;
    case Damage::DeclaredShorter:
        change(22, 24, -1);
        break;
    case Damage::CompressedCut:
        change(18, 20, -16);
        break;
    case Damage::WrongCrc:
        change(14, 16, 1);
        break;
    }

    EXPECT_EQ(Extract(), 0);
    EXPECT_EQ(ReadFileBytes(m_client + "/first.txt"), "1");
    EXPECT_FALSE(fs::exists(m_client + "/data.bin"));
    EXPECT_FALSE(fs::exists(m_client + "/last.txt"));
    EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/3"});
    EXPECT_EQ(ErrorLines(CloseAndReadLog()), std::vector<std::string>{param.error});
}

std::vector<DamageCase> DamageCases() {
    std::vector<DamageCase> cases;
    const std::pair<std::string, std::size_t> sizes[] = {{"Whole", 300000}, {"Streamed", kBound + (4u << 20)}};
    const std::tuple<std::string, Damage, std::string> damages[] = {
        {"BrokenStream", Damage::BrokenStream, "data is damaged"},
        {"DeclaredLonger", Damage::DeclaredLonger, "data ends before its declared size"},
        {"DeclaredShorter", Damage::DeclaredShorter, "data is longer than its declared size"},
        {"CompressedCut", Damage::CompressedCut, ""},
        {"WrongCrc", Damage::WrongCrc, "CRC does not match"}};
    for (const auto& [sizeName, size] : sizes) {
        for (const auto& [damageName, damage, reason] : damages) {
            // A stream cut short reads as damaged when inflated whole, as ending early when streamed.
            const std::string cut = size < kBound ? "data is damaged" : "data ends before its declared size";
            cases.push_back({sizeName + damageName, size, damage, "data.bin: " + (reason.empty() ? cut : reason)});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Entries, DamagedEntry, testing::ValuesIn(DamageCases()),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.what; });

// An entry whose size and compressed size fill the buffer exactly, one a byte larger,
// and incompressible data whose compressed form is larger than itself.
TEST_F(EntryDecoding, EntriesAtAndAboveTheBoundArriveWhole) {
    // The size whose entry, as the test zips compress it, fills the buffer with its
    // compressed bytes; the check below tells when another zlib compresses it otherwise.
    const std::size_t atBound = 7737101;
    const std::vector<ZipEntry> entries = {{"at.bin", SampleData(atBound, 4)},
                                               {"above.bin", SampleData(atBound + 1, 4)},
                                               {"noise.bin", RandomBytes(kBound / 2 - 4096, 5)},
                                               {"big-noise.bin", RandomBytes(kBound + 1, 6)},
                                               {"stored.bin", RandomBytes(kBound + 1, 7), true}};
    WriteTestZip(m_archive, entries);
    ASSERT_EQ(atBound + CompressedSize("at.bin"), kBound);
    ASSERT_GT(CompressedSize("noise.bin"), kBound / 2 - 4096);
    ASSERT_EQ(Extract(), 1);
    for (const ZipEntry& entry : entries) {
        EXPECT_EQ(ReadFileBytes(m_client + "/" + entry.name), entry.data) << entry.name;
    }
    EXPECT_EQ(ExtractionCounts(TakeReports()), (std::vector<std::string>{"1/5", "2/5", "3/5", "4/5", "5/5"}));
}

}  // namespace
