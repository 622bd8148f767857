// A zip archive open for reading through libzip, discarded (never written) when the
// object goes, and the reader of one of its entries.
#pragma once

#include <memory>
#include <string>
#include <zip.h>

#include "install/extraction/ExtractionFault.h"

class ZipArchive {
public:
    ZipArchive() = default;
    // Opens without the library's strict consistency check: that check refuses archives
    // that common tools write and readers accept (Info-ZIP's zip -fz). Not open when the
    // file is missing, no zip archive, or its end record or central directory is cut.
    explicit ZipArchive(const std::string& path);

    bool IsOpen() const { return m_archive != nullptr; }
    zip_t* Get() const { return m_archive.get(); }
    // Why the archive is not open.
    const ExtractionFault& OpenFault() const { return m_openFault; }

private:
    struct Discard {
        void operator()(zip_t* archive) const { zip_discard(archive); }
    };
    std::unique_ptr<zip_t, Discard> m_archive;
    ExtractionFault m_openFault;
};

struct ZipEntryClose {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
// An entry open for reading: decompressed data, its CRC and size checked at its end.
using ZipEntryReader = std::unique_ptr<zip_file_t, ZipEntryClose>;
