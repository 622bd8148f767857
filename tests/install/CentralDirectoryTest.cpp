// The records read from the central directory agree, entry by entry, with what libzip
// reads, for archives as common tools write them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <zip.h>

#include "ArchiveExtractionFixture.h"
#include "install/extraction/CentralDirectory.h"
#include "install/extraction/ZipArchive.h"
#include "platform/FileDescriptor.h"
#include "support/TestZip.h"

namespace fs = std::filesystem;

namespace {

class CentralDirectoryPlaces : public ArchiveExtraction {
protected:
    void SetUp() override {
        ArchiveExtraction::SetUp();
        WriteFileBytes(m_root.Path() + "/first.txt", "one");
        fs::create_directories(m_root.Path() + "/later");
        WriteFileBytes(m_root.Path() + "/later/second.bin", SampleData(150000, 31));
    }

    // The root path is single-quoted for the shell; std::system returns 0 only when the command
    // exits with status 0.
    bool Run(const std::string& command) {
        return std::system(("cd '" + m_root.Path() + "' && " + command).c_str()) == 0;
    }

    // Every record read agrees with what libzip reads of its entry, and the compressed
    // bytes at the place found are the ones libzip reads.
    void ExpectRecordsAgreeWithLibzip() {
        // CentralDirectory reads from a raw descriptor, while libzip opens the same file by path
        // for the comparison.
        const platform::FileDescriptor file(::open(m_archive.c_str(), O_RDONLY | O_CLOEXEC));
        const std::optional<CentralDirectory> directory = CentralDirectory::Open(file.Get());
        ASSERT_TRUE(directory);
        const ZipArchive zip(m_archive);
        ASSERT_TRUE(zip.IsOpen());
        ASSERT_EQ(static_cast<zip_int64_t>(directory->Count()), zip_get_num_entries(zip.Get(), 0));
        CentralDirectory::Reader records = directory->Records();
        CentralDirectory::Record record;
        // Records are compared with libzip entries by index, so the central directory must be
        // walked in stored order.
        for (zip_uint64_t i = 0; i < directory->Count(); ++i) {
            ASSERT_TRUE(records.Next(record));
            zip_stat_t stat;
            ASSERT_EQ(zip_stat_index(zip.Get(), i, ZIP_FL_ENC_RAW, &stat), 0);
            EXPECT_EQ(record.name, stat.name);
            EXPECT_EQ(record.size, stat.size) << stat.name;
            EXPECT_EQ(record.compressedSize, stat.comp_size) << stat.name;
            EXPECT_EQ(record.crc, stat.crc) << stat.name;
            EXPECT_EQ(record.method, stat.comp_method) << stat.name;
            // Bit 0 of the general purpose flags marks an encrypted entry.
            EXPECT_EQ((record.flags & 1) != 0, stat.encryption_method != ZIP_EM_NONE) << stat.name;
            zip_uint8_t host = 0;
            zip_uint32_t attributes = 0;
            ASSERT_EQ(zip_file_get_external_attributes(zip.Get(), i, 0, &host, &attributes), 0);
            EXPECT_EQ(record.host, host) << stat.name;
            EXPECT_EQ(record.externalAttributes, attributes) << stat.name;

            // ZIP_FL_COMPRESSED makes libzip return the stored bytes without inflating, so they
            // can be compared byte for byte with the bytes at the found offset.
            std::string expected(stat.comp_size, '\0');
            const ZipEntryReader entry(zip_fopen_index(zip.Get(), i, ZIP_FL_COMPRESSED));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(zip_fread(entry.get(), expected.data(), expected.size()),
                      static_cast<zip_int64_t>(expected.size()));

            // The data offset is derived from the local header the record points to; reading
            // comp_size bytes there must give libzip's compressed bytes.
            const std::optional<std::uint64_t> data = CentralDirectory::DataOffset(file.Get(), record.localHeader);
            ASSERT_TRUE(data) << stat.name;
            std::string found(stat.comp_size, '\0');
            EXPECT_EQ(::pread(file.Get(), found.data(), found.size(), static_cast<off_t>(*data)),
                      static_cast<ssize_t>(found.size()));
            EXPECT_EQ(found, expected) << stat.name;
        }
        // No record may follow the Count() entries.
        EXPECT_FALSE(records.Next(record));
    }
};

struct ArchiveTool {
    std::string what;
    std::string command;  // makes game.zip of first.txt, later/ and later/second.bin
};

TEST_F(CentralDirectoryPlaces, AgreeWithLibzipForArchivesOfCommonTools) {
    // The pipe cases write through cat so the tool cannot seek back into its output. In the last
    // case ZIP64_LIMIT is lowered to 64 so Python writes zip64 fields even for these small files.
    const std::vector<ArchiveTool> cases = {
        {"Info-ZIP zip", "zip -q game.zip first.txt later later/second.bin"},
        {"Info-ZIP zip -fz", "zip -q -fz game.zip first.txt later later/second.bin"},
        {"Info-ZIP zip to a pipe", "zip -q - first.txt later later/second.bin | cat > game.zip"},
        {"with an archive comment", "zip -q game.zip first.txt later later/second.bin && echo note | zip -q -z game.zip"},
        {"bsdtar to a pipe", "bsdtar --format zip -cf - first.txt later | cat > game.zip"},
        // Sizes and offsets only in zip64 fields.
        {"zip64 fields", R"py(python3 -c "import zipfile
zipfile.ZIP64_LIMIT = 64
with zipfile.ZipFile('game.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.write('first.txt'); z.write('later'); z.write('later/second.bin')")py"},
    };
    for (const ArchiveTool& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove(m_archive);
        ASSERT_TRUE(Run(test.command));
        ExpectRecordsAgreeWithLibzip();
    }
    // Also checks the test helper's own zip, with a folder entry and an entry carrying Unix mode
    // 0100755, then a prebuilt fixture archive.
    WriteTestZip(m_archive, {{"a.txt", "a", true}, {"b/", ""}, {"b/c.bin", SampleData(70000, 32)},
                             {"run.sh", "#!/bin/sh\n", false, 0100755}});
    ExpectRecordsAgreeWithLibzip();
    fs::copy_file(VELKAR_INSTALL_FIXTURES "/jar_made.zip", m_archive, fs::copy_options::overwrite_existing);
    ExpectRecordsAgreeWithLibzip();
}

}  // namespace
