/*
 * Loads a whole minidump into memory and decodes its parts on demand, each lookup going through
 * Read or Data, which answer nothing when the bytes would run past the end of the file. Stream
 * accepts a directory entry only when its type is unique. Exception and SystemInfo read one record
 * at that entry. List reads a count-prefixed array whose declared size must match exactly, and
 * Modules adds each module's name and ELF build id. Directory and List return empty results rather
 * than partial ones.
 */
#include "support/MinidumpReader.h"

#include "testkit/FileBytes.h"

namespace md = platform::minidump;

MinidumpReader::MinidumpReader(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    m_bytes.assign(bytes.begin(), bytes.end());
}

std::optional<md::MINIDUMP_HEADER> MinidumpReader::Header() const { return Read<md::MINIDUMP_HEADER>(0); }

std::vector<md::MINIDUMP_DIRECTORY> MinidumpReader::Directory() const {
    std::vector<md::MINIDUMP_DIRECTORY> entries;
    const auto header = Header();
    // Without a header the loop never runs, so the directory is empty.
    for (std::uint32_t i = 0; header && i < header->NumberOfStreams; ++i) {
        // Widened to 64 bits so the offset cannot wrap before Read checks it: with 12-byte
        // entries, i = 3 lands at StreamDirectoryRva + 36.
        const auto entry = Read<md::MINIDUMP_DIRECTORY>(header->StreamDirectoryRva + std::uint64_t{i} * sizeof(md::MINIDUMP_DIRECTORY));
        if (!entry) {
            return {};
        }
        entries.push_back(*entry);
    }
    return entries;
}

std::optional<md::MINIDUMP_DIRECTORY> MinidumpReader::Stream(std::uint32_t type) const {
    std::optional<md::MINIDUMP_DIRECTORY> found;
    for (const auto& entry : Directory()) {
        if (entry.StreamType == type) {
            // Two entries of the same type make the lookup fail rather than pick one.
            if (found) {
                return std::nullopt;
            }
            found = entry;
        }
    }
    return found;
}

std::optional<std::vector<std::uint8_t>> MinidumpReader::Data(md::MINIDUMP_LOCATION_DESCRIPTOR location) const {
    // Two comparisons, neither of which can overflow: Rva 100 with DataSize 20 in a 110-byte file
    // fails the second, since 20 > 10.
    if (location.Rva > m_bytes.size() || location.DataSize > m_bytes.size() - location.Rva) {
        return std::nullopt;
    }
    const auto start = m_bytes.begin() + location.Rva;
    return std::vector<std::uint8_t>(start, start + location.DataSize);
}

std::optional<std::string> MinidumpReader::String(std::uint32_t rva) const {
    const auto length = Read<std::uint32_t>(rva);
    // A MINIDUMP_STRING is a 32-bit byte length followed by UTF-16 units, so an odd length is
    // rejected.
    if (!length || *length % 2 != 0) {
        return std::nullopt;
    }
    // The descriptor is {DataSize, Rva}: the units start just after the 4-byte length field.
    const auto data = Data({*length, rva + 4});
    if (!data) {
        return std::nullopt;
    }
    std::u16string units(*length / 2, u'\0');
    std::memcpy(units.data(), data->data(), *length);
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        // A high surrogate combines with the next unit: D83D then DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size()) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        // Standard UTF-8 lengths: one byte below 0x80, two below 0x800, three below 0x10000,
        // otherwise four; 0xE9 becomes C3 A9.
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | code >> 18);
            text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

std::optional<md::MINIDUMP_EXCEPTION_STREAM> MinidumpReader::Exception() const {
    const auto entry = Stream(md::ExceptionStream);
    // The record is read at the entry's Rva, and Read bounds it by the size of the file.
    return entry ? Read<md::MINIDUMP_EXCEPTION_STREAM>(entry->Location.Rva) : std::nullopt;
}

std::optional<md::MINIDUMP_SYSTEM_INFO> MinidumpReader::SystemInfo() const {
    const auto entry = Stream(md::SystemInfoStream);
    return entry ? Read<md::MINIDUMP_SYSTEM_INFO>(entry->Location.Rva) : std::nullopt;
}

template <typename T>
std::vector<T> MinidumpReader::List(std::uint32_t type) const {
    std::vector<T> items;
    const auto entry = Stream(type);
    const auto count = entry ? Read<std::uint32_t>(entry->Location.Rva) : std::nullopt;
    // The stream must hold exactly a 4-byte count followed by that many records: a count of 3 with
    // 16-byte records needs a DataSize of 52.
    if (!count || entry->Location.DataSize != 4 + std::uint64_t{*count} * sizeof(T)) {
        return items;
    }
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto item = Read<T>(entry->Location.Rva + 4 + std::uint64_t{i} * sizeof(T));
        if (!item) {
            // One unreadable item discards the whole list.
            return {};
        }
        items.push_back(*item);
    }
    return items;
}

std::vector<md::MINIDUMP_THREAD> MinidumpReader::Threads() const { return List<md::MINIDUMP_THREAD>(md::ThreadListStream); }

std::vector<md::MINIDUMP_MEMORY_DESCRIPTOR> MinidumpReader::Memory() const {
    return List<md::MINIDUMP_MEMORY_DESCRIPTOR>(md::MemoryListStream);
}

std::vector<MinidumpReader::Module> MinidumpReader::Modules() const {
    std::vector<Module> modules;
    for (const auto& record : List<md::MINIDUMP_MODULE>(md::ModuleListStream)) {
        Module module;
        module.base = record.BaseOfImage;
        module.size = record.SizeOfImage;
        // An unreadable name gets a placeholder, so the module still appears in the list.
        module.name = String(record.ModuleNameRva).value_or("<unreadable>");
        const auto cv = Data(record.CvRecord);
        // Only a CodeView record that is longer than its 4-byte signature and starts with the ELF
        // build id signature yields an id: the bytes after the signature.
        if (cv && cv->size() > 4 && std::memcmp(cv->data(), &md::CV_SIGNATURE_ELF_BUILD_ID, 4) == 0) {
            module.buildId.assign(cv->begin() + 4, cv->end());
        }
        modules.push_back(module);
    }
    return modules;
}
