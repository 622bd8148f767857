// Archives as real tools write them (Info-ZIP zip, bsdtar, Python's zipfile), in every method
// and form an archive may take, and archives cut where a reader finds its entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <zip.h>

#include "ArchiveExtractionFixture.h"
#include "support/LogFile.h"
#include "install/extraction/ZipArchive.h"
#include "support/TestZip.h"

namespace fs = std::filesystem;

namespace {

class ArchiveFormats : public ArchiveExtraction {
protected:
    // Runs a shell command in the test's folder; true when it exits with 0.
    bool Run(const std::string& command) {
        return std::system(("cd '" + m_root.Path() + "' && " + command).c_str()) == 0;
    }

    // Runs a Python script that gets the archive's path as its argument.
    bool RunPython(const std::string& script) {
        WriteFileBytes(m_root.Path() + "/make.py", script);
        return Run("python3 make.py game.zip");
    }

    // Where the end record starts.
    std::size_t EndRecord() { return ReadFileBytes(m_archive).rfind("PK\x05\x06"); }
};

struct ToolCase {
    std::string what;
    std::string command;  // makes game.zip of first.txt, later/ and later/second.bin
    bool zip64;           // writes a zip64 end record
};

TEST_F(ArchiveFormats, ArchivesOfCommonToolsInstall) {
    const std::vector<ToolCase> cases = {
        {"Info-ZIP zip", "zip -q game.zip first.txt later later/second.bin", false},
        {"Info-ZIP zip -fz", "zip -q -fz game.zip first.txt later later/second.bin", true},
        {"Info-ZIP zip to a pipe", "zip -q - first.txt later later/second.bin | cat > game.zip", false},
        {"bsdtar", "bsdtar --format zip -cf game.zip first.txt later", false},
        {"bsdtar to a pipe", "bsdtar --format zip -cf - first.txt later | cat > game.zip", false},
    };
    const std::string data = SampleData(150000, 21);
    WriteFileBytes(m_root.Path() + "/first.txt", "one");
    fs::create_directories(m_root.Path() + "/later");
    WriteFileBytes(m_root.Path() + "/later/second.bin", data);
    for (const ToolCase& test : cases) {
        SCOPED_TRACE(test.what);
        ResetClient();
        fs::remove(m_archive);
        ASSERT_TRUE(Run(test.command));
        if (test.zip64) {
            EXPECT_NE(ReadFileBytes(m_archive).find("PK\x06\x06"), std::string::npos);
        }

        ASSERT_EQ(Extract(), 1);
        EXPECT_EQ(ReadFileBytes(m_client + "/first.txt"), "one");
        EXPECT_EQ(ReadFileBytes(m_client + "/later/second.bin"), data);
        EXPECT_EQ(ExtractionCounts(TakeReports()), (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    }
}

// Windows tools write "\" between the parts of a name, also at the end of a folder's.
TEST_F(ArchiveFormats, BackslashNamesOfWindowsToolsInstallAsFoldersAndFiles) {
    ASSERT_TRUE(RunPython(R"(import sys, zipfile
def entry(name, attributes):
    info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
    info.create_system = 0  # MS-DOS: no Unix mode
    info.external_attr = attributes
    return info
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(entry('vk\\', 0x10), '')
    z.writestr(entry('vk\\vk.exe', 0x20), 'game')
    z.writestr(entry('vk\\data\\', 0x10), '')
    z.writestr(entry('vk\\data\\readme.txt', 0x20), 'read me ' * 100)
    z.writestr(entry('x.txt\\', 0x10), '')
)"));
    ASSERT_NE(ReadFileBytes(m_archive).find("vk\\data\\readme.txt"), std::string::npos);

    ASSERT_EQ(Extract(), 1);
    EXPECT_EQ(ListTree(m_client),
              (std::vector<std::string>{"vk", "vk/data", "vk/data/readme.txt", "vk/vk.exe", "x.txt"}));
    EXPECT_TRUE(fs::is_directory(m_client + "/x.txt"));
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/vk.exe"), "game");
    std::string readme;
    for (int i = 0; i < 100; ++i) {
        readme += "read me ";
    }
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/data/readme.txt"), readme);
    EXPECT_EQ(ExtractionCounts(TakeReports()).size(), 5u);
    EXPECT_TRUE(ErrorLines(CloseAndReadLog()).empty());
}

// Made by the JDK's jar (`jar --create --no-manifest --file jar_made.zip vk` of vk/vk.exe
// holding "game\n" and vk/data.txt): its host is MS-DOS, with no Unix mode, and its deflated
// entries end with data descriptors. The files and folders get the usual modes.
TEST_F(ArchiveFormats, JarMadeArchiveInstallsWithTheUsualModes) {
    fs::copy_file(VELKAR_INSTALL_FIXTURES "/jar_made.zip", m_archive);
    {
        const ZipArchive zip(m_archive);
        ASSERT_TRUE(zip.IsOpen());
        zip_uint8_t host = 0;
        zip_uint32_t attributes = 1;
        ASSERT_EQ(zip_file_get_external_attributes(zip.Get(), 1, 0, &host, &attributes), 0);
        EXPECT_EQ(host, ZIP_OPSYS_DOS);
        EXPECT_EQ(attributes, 0u);
    }
    const mode_t mask = ::umask(022);
    const int result = Extract();
    ::umask(mask);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/vk.exe"), "game\n");
    EXPECT_EQ(ReadFileBytes(m_client + "/vk/data.txt"), "Velkar data for a jar-made archive\n");
    EXPECT_EQ(fs::status(m_client + "/vk").permissions(), static_cast<fs::perms>(0755));
    EXPECT_EQ(fs::status(m_client + "/vk/vk.exe").permissions(), static_cast<fs::perms>(0644));
    EXPECT_EQ(fs::status(m_client + "/vk/data.txt").permissions(), static_cast<fs::perms>(0644));
}

// Entries that only the zip64 records place, as in an archive past 4 GiB: the classic
// fields of sizes, offsets and the directory hold their "see zip64" marks.
TEST_F(ArchiveFormats, EntriesPlacedByZip64OffsetsInstall) {
    ASSERT_TRUE(RunPython(R"(import sys, zipfile
zipfile.ZIP64_LIMIT = 64
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('first.txt', 'one ' * 50)
    z.writestr('later/', '')
    z.writestr('later/second.bin', 'x' * 100000)
)"));
    const std::size_t end = EndRecord();
    ASSERT_NE(end, std::string::npos);
    PatchAt(end + 8, std::string(12, '\xff'));  // entry counts, directory size and offset
    const std::string archive = ReadFileBytes(m_archive);
    ASSERT_NE(archive.find("PK\x06\x06"), std::string::npos);
    // The central header's offset field, just before the name.
    ASSERT_NE(archive.find("\xff\xff\xff\xff" "later/second.bin"), std::string::npos);

    ASSERT_EQ(Extract(), 1);
    std::string first;
    for (int i = 0; i < 50; ++i) {
        first += "one ";
    }
    EXPECT_EQ(ReadFileBytes(m_client + "/first.txt"), first);
    EXPECT_EQ(ReadFileBytes(m_client + "/later/second.bin"), std::string(100000, 'x'));
    EXPECT_EQ(ExtractionCounts(TakeReports()).size(), 3u);
}

struct MethodCase {
    std::string what;
    std::string python;  // the zipfile method of the second entry
    int method;          // its zip method number
};

// Every method the library decodes is extracted and checked; any other fails the
// extraction at that entry, with an ERROR line that names it.
TEST_F(ArchiveFormats, EntriesInEveryDecodableMethodInstallAndOthersFail) {
    const std::vector<MethodCase> cases = {
        {"stored", "ZIP_STORED", ZIP_CM_STORE},
        {"deflate", "ZIP_DEFLATED", ZIP_CM_DEFLATE},
        {"bzip2", "ZIP_BZIP2", ZIP_CM_BZIP2},
        {"lzma", "ZIP_LZMA", ZIP_CM_LZMA},
    };
    const std::string data = SampleData(70000, 22);
    WriteFileBytes(m_root.Path() + "/data.bin", data);
    for (const MethodCase& test : cases) {
        SCOPED_TRACE(test.what);
        ResetClient();
        fs::remove(m_archive);
        ASSERT_TRUE(RunPython(R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('first.txt', 'one')
    z.write('data.bin', 'packed.bin', zipfile.)" + test.python + R"()
    z.writestr('last.txt', 'three')
)"));
        const bool decodable = zip_compression_method_supported(test.method, 0) != 0;
        EXPECT_TRUE(decodable || test.method == ZIP_CM_LZMA) << "libzip decodes no " << test.what;
        EXPECT_EQ(Extract(), decodable ? 1 : 0);
        EXPECT_EQ(ReadFileBytes(m_client + "/first.txt"), "one");
        if (decodable) {
            EXPECT_EQ(ReadFileBytes(m_client + "/packed.bin"), data);
            EXPECT_EQ(ReadFileBytes(m_client + "/last.txt"), "three");
        } else {
            EXPECT_EQ(ListTree(m_client), std::vector<std::string>{"first.txt"});
            EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/3"});
        }
    }
}

// An entry whose compressed size equals its size, in a method the library does not
// decode (98, PPMd): were it copied through raw, it would pass for extracted.
TEST_F(ArchiveFormats, UnknownMethodFailsWithAnErrorLine) {
    WriteTestZip(m_archive, {{"first.txt", "one", true}, {"odd.bin", "raw bytes", true}, {"last.txt", "3"}});
    const std::string archive = ReadFileBytes(m_archive);
    const std::size_t local = archive.find("PK\x03\x04", 4);
    const std::size_t central = archive.find("PK\x01\x02", archive.find("PK\x01\x02") + 4);
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    PatchAt(local + 8, "\x62");
    PatchAt(central + 10, "\x62");

    EXPECT_EQ(Extract(), 0);
    EXPECT_EQ(ListTree(m_client), std::vector<std::string>{"first.txt"});
    EXPECT_EQ(ExtractionCounts(TakeReports()), std::vector<std::string>{"1/3"});
    EXPECT_EQ(ErrorLines(CloseAndReadLog()),
              std::vector<std::string>{"odd.bin: compression method 98 is not supported"});
}

TEST_F(ArchiveFormats, EncryptedEntryFailsWithAnErrorLine) {
    WriteFileBytes(m_root.Path() + "/plain.txt", "open");
    WriteFileBytes(m_root.Path() + "/secret.txt", "hidden");
    ASSERT_TRUE(Run("zip -q game.zip plain.txt && zip -q -P password game.zip secret.txt"));

    EXPECT_EQ(Extract(), 0);
    EXPECT_EQ(ListTree(m_client), std::vector<std::string>{"plain.txt"});
    const std::string log = CloseAndReadLog();
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>{"secret.txt: encrypted, and no password is known"});
    EXPECT_EQ(CountOf(log, "unzip is finish!"), 0u);
}

// An archive whose end record is cut, or whose directory does not lie whole inside the
// file, is no archive: never an extraction of nothing.
TEST_F(ArchiveFormats, CutOrMisplacedDirectoryIsNoArchive) {
    WriteTestZip(m_archive, {{"a.txt", SampleData(3000, 23)}, {"b.txt", SampleData(3000, 24)}});
    const std::string whole = ReadFileBytes(m_archive);
    const std::size_t end = whole.rfind("PK\x05\x06");
    ASSERT_EQ(end + 22, whole.size());
    const auto withField = [&](std::size_t at, std::string_view bytes) {
        return std::string(whole).replace(end + at, bytes.size(), bytes);
    };
    using namespace std::string_view_literals;
    std::vector<std::pair<std::string, std::string>> cases;
    for (std::size_t kept = 0; kept < 22; ++kept) {
        cases.emplace_back("end record cut to " + std::to_string(kept) + " bytes", whole.substr(0, end + kept));
    }
    cases.emplace_back("directory offset past the end", withField(16, "\x00\x00\x01\x00"sv));
    cases.emplace_back("directory size past the end", withField(12, "\x00\x00\x01\x00"sv));
    cases.emplace_back("directory cut", whole.substr(0, end - 10) + whole.substr(end));
    cases.emplace_back("more entries than the directory holds", withField(8, "\x03\x00\x03\x00"sv));
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteFileBytes(m_archive, bytes);
        EXPECT_EQ(Extract(), 0);
    }
    EXPECT_TRUE(ListTree(m_client).empty());
    EXPECT_TRUE(TakeReports().empty());
    const std::string log = CloseAndReadLog();
    EXPECT_EQ(CountOf(log, "[zipfile is NULL!]"), cases.size()) << log;
    EXPECT_EQ(CountOf(log, "unzip is finish!"), 0u);
}

}  // namespace
