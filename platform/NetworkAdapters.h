// Network adapters (stands for GetAdaptersInfo): hardware address and first gateway.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct NetworkAdapter {
    std::string name;
    std::vector<unsigned char> address;  // as long as the adapter states, possibly empty
    std::string gateway;                 // dotted IPv4 text; "0.0.0.0" without a default gateway
};

// Every adapter but loopback, in system (interface index) order. False when the list
// cannot be read.
bool GetNetworkAdapters(std::vector<NetworkAdapter>& adapters);

}  // namespace platform
