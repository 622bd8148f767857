/*
 * Builds a fresh install tree under a temporary root and gives tests helpers to list a folder and
 * to read the window's reports piece by piece. The folders exist and are settled in
 * TestLauncherContext before any test body runs. TakeReports keeps its place in m_reportsTaken, so
 * each call returns only the requests recorded since the previous call.
 */
#include "InstallFixture.h"
#include "support/TestLauncherContext.h"

#include <algorithm>
#include <filesystem>


// Members initialise in declaration order, so m_root exists before the paths built from it.
InstallFixture::InstallFixture()
    : m_install(m_root.Path() + "/install"),
      m_client(m_install + "/client"),
      m_outside(m_root.Path() + "/outside") {
    std::filesystem::create_directories(m_client);
    std::filesystem::create_directories(m_outside);
    TestLauncherContext::Get().SettleFolders(m_install);
}

std::vector<std::string> InstallFixture::ListTree(const std::string& folder) {
    std::vector<std::string> paths;
    // Errors are kept in ec rather than thrown, so a missing folder gives an empty list.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        paths.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<ProgressRequest> InstallFixture::TakeReports() {
    const std::vector<ProgressRequest> performed = m_window.Performed();
    std::vector<ProgressRequest> reports(performed.begin() + static_cast<std::ptrdiff_t>(m_reportsTaken),
                                         performed.end());
    m_reportsTaken = performed.size();
    return reports;
}

std::vector<std::string> InstallFixture::ExtractionCounts(const std::vector<ProgressRequest>& reports) {
    std::vector<std::string> counts;
    for (const ProgressRequest& report : reports) {
        const auto* update = std::get_if<UpdateProgressRequest>(&report);
        // Extraction updates have an empty first text and are not marked as downloading; the
        // second text is the count, such as "1/2".
        if (update && update->m_strText1.empty() && !update->m_bDownloading) {
            counts.push_back(update->m_strText2);
        }
    }
    return counts;
}
