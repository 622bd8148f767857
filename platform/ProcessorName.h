// The processor's brand text (stands for the registry's ProcessorNameString).
#pragma once

#include <string>

namespace platform {

// The first "model name" of /proc/cpuinfo as it stands; empty when there is none.
std::string GetProcessorName();

}  // namespace platform
