// Extraction of an archive file into the install fixture's client folder.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

#include "InstallFixture.h"
#include "support/CountOf.h"

// Compressible but not trivial: words picked by a generator that varies with the seed.
std::string SampleData(std::size_t size, unsigned seed);
// The messages of the log's ERROR lines, in order.
std::vector<std::string> ErrorLines(const std::string& log);
// The messages of the log's INFO lines from the extraction, in order.
std::vector<std::string> ExtractionInfoLines(const std::string& log);

class ArchiveExtraction : public InstallFixture {
protected:
    int Extract();
    // Extracts with the process's limit of open descriptors lowered to `descriptors`.
    int ExtractWithDescriptorLimit(rlim_t descriptors);
    void ResetClient();
    // Overwrites bytes of the archive at an offset.
    void PatchAt(std::size_t offset, const std::string& bytes);

    std::string m_archive = m_root.Path() + "/game.zip";
};
