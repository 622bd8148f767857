// Why an extraction failed, and whose fault that is. The archive's: its format, names,
// methods, sizes or data, which the same bytes never get past, so they are worth
// fetching again. The machine's: a system call refused (a full disk, a read-only
// folder, a file system without unnamed files), which a later run may get past with
// the very same archive, so it is kept.
#pragma once

#include <string>
#include <zip.h>

class ExtractionFault {
public:
    // No fault.
    ExtractionFault() = default;

    static ExtractionFault OfArchive(std::string reason);
    // A system call on `path` failed with `error` (an errno value).
    static ExtractionFault OfSystem(const std::string& path, int error);
    // Making or placing a file or folder the archive names failed with `error` at `path`:
    // a clash of names (a file where a folder is needed, a name too long) is the
    // archive's, any other refusal the machine's.
    static ExtractionFault OfPlacing(const std::string& path, int error);
    // libzip's `error` while reading the archive at `archivePath`.
    static ExtractionFault OfLibzip(const std::string& archivePath, zip_error_t* error);

    bool IsFault() const { return m_side != Side::None; }
    bool ArchiveAtFault() const { return m_side == Side::Archive; }
    // The reason, or the path and the system's error text.
    const std::string& Text() const { return m_text; }

private:
    enum class Side { None, Archive, Machine };
    ExtractionFault(Side side, std::string text) : m_side(side), m_text(std::move(text)) {}

    Side m_side = Side::None;
    std::string m_text;
};
