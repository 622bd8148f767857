#include "platform/HardwareSerials.h"

#include <fstream>
#include <sstream>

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

std::optional<std::vector<std::string>> QuerySerialNumbers(SerialQuery query) {
    std::ifstream file(SerialFile(query), std::ios::binary);
    std::ostringstream content;
    if (!file || !(content << file.rdbuf())) {
        return std::vector<std::string>{};
    }
    std::string serial = content.str();
    serial.erase(serial.find_last_not_of(" \t\r\n") + 1);
    return std::vector<std::string>{serial};
}

}  // namespace platform
