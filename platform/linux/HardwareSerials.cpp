/*
 * Answers serial-number queries from single files: the DMI board and product serials in sysfs, and
 * the machine id for the operating system.
 */
#include "platform/HardwareSerials.h"

#include <optional>
#include <string>

#include "platform/FileText.h"

namespace platform {

namespace {

const char* SerialFile(SerialQuery query) {
    switch (query) {
    case SerialQuery::Baseboard:
        return "/sys/class/dmi/id/board_serial";
    case SerialQuery::Bios:
        return "/sys/class/dmi/id/product_serial";
    case SerialQuery::OperatingSystem:
        return "/etc/machine-id";
    }
    return "";
}

}  // namespace

// An unreadable file gives an empty list, so this never returns nullopt. Trailing spaces, tabs and
// line ends are cut. A file holding only such characters leaves one empty string, because
// find_last_not_of returns npos and npos + 1 is 0.
std::optional<std::vector<std::string>> QuerySerialNumbers(SerialQuery query) {
    std::optional<std::string> content = ReadFileText(SerialFile(query));
    if (!content) {
        return std::vector<std::string>{};
    }
    std::string serial = std::move(*content);
    serial.erase(serial.find_last_not_of(" \t\r\n") + 1);
    return std::vector<std::string>{serial};
}

}  // namespace platform
