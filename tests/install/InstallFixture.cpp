#include "InstallFixture.h"

#include <algorithm>
#include <filesystem>

#include "app/CWebApp.h"

InstallFixture::InstallFixture()
    : m_install(m_root.Path() + "/install"),
      m_client(m_install + "/client"),
      m_outside(m_root.Path() + "/outside") {
    std::filesystem::create_directories(m_client);
    std::filesystem::create_directories(m_outside);
    theApp.SettleFolders(m_install);
}

std::vector<std::string> InstallFixture::ListTree(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        paths.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> InstallFixture::TakeReports() {
    const std::vector<std::string> performed = m_window.Performed();
    std::vector<std::string> reports(performed.begin() + static_cast<std::ptrdiff_t>(m_reportsTaken),
                                     performed.end());
    m_reportsTaken = performed.size();
    return reports;
}

std::vector<std::string> InstallFixture::ExtractionCounts(const std::vector<std::string>& reports) {
    std::vector<std::string> counts;
    for (const std::string& report : reports) {
        constexpr std::string_view kPrefix = "UpdateProgress(|";
        if (report.starts_with(kPrefix) && report.ends_with("|0)")) {
            counts.push_back(report.substr(kPrefix.size(), report.find('|', kPrefix.size()) - kPrefix.size()));
        }
    }
    return counts;
}
