// A fresh install folder with its client folder, settled in the application object,
// a folder outside both that nothing may touch, and the progress channel recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ProgressRecorder.h"
#include "support/TempDir.h"

class InstallFixture : public ::testing::Test {
protected:
    InstallFixture();

    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& text);
    // Every file and folder below `folder`, as paths relative to it, sorted.
    static std::vector<std::string> ListTree(const std::string& folder);
    // Closes the log, so later lines of this test process are not written.
    static std::string CloseAndReadLog();
    // The count texts of the extraction progress reports, in the order they were made.
    static std::vector<std::string> ExtractionCounts(const std::vector<ProgressRequest>& requests);

    TempDir m_root;
    std::string m_install;
    std::string m_client;
    std::string m_outside;
    ProgressRecorder m_progress;
};
