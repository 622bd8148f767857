// Hardware serial numbers (stands for the WMI SerialNumber queries).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class SerialQuery { Baseboard, Bios, OperatingSystem };

// The serial texts of the objects the query returned, in order (objects without a text
// serial left out); an empty list when it returned none; nullopt when the query itself
// failed. On Linux each query reads one file (board_serial, product_serial, machine-id)
// and an unreadable file returns none.
std::optional<std::vector<std::string>> QuerySerialNumbers(SerialQuery query);

}  // namespace platform
