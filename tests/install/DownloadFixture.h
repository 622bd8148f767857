// A launcher run about to download: the archive of `entries` served on loopback (with an
// ETag), the configuration pointing at it, and the run's download state reset.
#pragma once

#include <string>
#include <vector>

#include "InstallFixture.h"
#include "support/ArchiveServer.h"
#include "testkit/ZipWriter.h"

class DownloadFixture : public InstallFixture {
protected:
    // `query` follows the archive's path in the configured address.
    DownloadFixture(const std::vector<ZipEntry>& entries, const std::string& query);
    ~DownloadFixture() override;

    int Download();
    std::string Archive() const { return m_install + "/vk.zip"; }
    std::string State() const { return m_install + "/tempdownload.dat"; }

    ArchiveServer m_server;
    std::string m_zip;
};
