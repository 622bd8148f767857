// A fresh install folder with its client folder, settled in the application object,
// a folder outside both that nothing may touch, and a window recording the reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordingWindow.h"
#include "testkit/FileBytes.h"
#include "testkit/TempDir.h"

class InstallFixture : public ::testing::Test {
protected:
    InstallFixture();

    // Every file and folder below `folder`, as paths relative to it, sorted.
    static std::vector<std::string> ListTree(const std::string& folder);
    // The sink calls performed since the last call.
    std::vector<ProgressRequest> TakeReports();
    // The count texts of the extraction progress reports among them, in order.
    static std::vector<std::string> ExtractionCounts(const std::vector<ProgressRequest>& reports);

    TempDir m_root;
    std::string m_install;
    std::string m_client;
    std::string m_outside;
    RecordingWindow m_window;
    std::size_t m_reportsTaken = 0;
};
