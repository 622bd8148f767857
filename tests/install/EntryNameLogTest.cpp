#include <gtest/gtest.h>

#include <string>

#include "ArchiveExtractionFixture.h"
#include "support/LogFile.h"
#include "support/TestZip.h"

// An archive names its entries as it likes: a name that holds a line break, a carriage
// return or a terminal escape stays within its own log line.
TEST_F(ArchiveExtraction, AnEntryNameWritesNoLineOfItsOwnIntoTheLog) {
    const std::string forged = "[Jul 19 2022 12:19:14][ERROR][CWebApp::UnInstall::76][unistall succ]";
    WriteTestZip(m_archive, {{"a\n" + forged + "\r\x1b[1A.txt", "x"}});
    Extract();
    const std::string log = CloseAndReadLog();
    EXPECT_EQ(log.find("\n" + forged), std::string::npos) << log;
    EXPECT_EQ(log.find_first_of("\r\x1b"), std::string::npos) << log;
    EXPECT_NE(log.find("] a\\n" + forged + "\\r\\x1b[1A.txt\n"), std::string::npos) << log;
}
