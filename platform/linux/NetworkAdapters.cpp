#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netpacket/packet.h>
#include <net/if.h>
#include <net/route.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <sstream>

#include "platform/FileText.h"

namespace platform {

namespace {

bool ParseHex(const std::string& text, std::uint32_t& value) {
    // The whole string must be hexadecimal: "0003" parses, while "" or "12G" fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// Each interface's first default gateway of the IPv4 routing table, in dotted form.
std::map<std::string, std::string> ReadDefaultGateways() {
    std::map<std::string, std::string> gateways;
    // An unreadable file yields an empty stream and so no gateways.
    std::istringstream routes(ReadFileText("/proc/net/route").value_or(""));
    std::string line;
    std::getline(routes, line);  // column titles
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask)) {
            continue;
        }
        std::uint32_t flagBits = 0;
        std::uint32_t gatewayValue = 0;
        // A default route has an all-zero destination and mask and is both up and via a gateway.
        // contains skips later lines for an interface already seen, so the first one is kept.
        if (!ParseHex(flags, flagBits) || !ParseHex(gateway, gatewayValue) || destination != "00000000" ||
            mask != "00000000" || !(flagBits & RTF_UP) || !(flagBits & RTF_GATEWAY) || gateways.contains(iface)) {
            continue;
        }
        // The kernel prints the address's in-memory value, so it converts back as is.
        in_addr address{};
        // On a little-endian machine the field "0101A8C0" yields 192.168.1.1.
        address.s_addr = gatewayValue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, text, sizeof text)) {
            gateways.emplace(iface, text);
        }
    }
    return gateways;
}

}  // namespace

bool GetNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
    adapters.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    const auto gateways = ReadDefaultGateways();
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Only link-layer entries carry the hardware address, one per interface, so skipping the
        // other families lists each interface once.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        NetworkAdapter adapter;
        adapter.name = entry->ifa_name;
        // sll_halen is bounded by the 8-byte sll_addr array.
        adapter.address.assign(link->sll_addr, link->sll_addr + std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr));
        const auto gateway = gateways.find(adapter.name);
        adapter.gateway = gateway == gateways.end() ? "0.0.0.0" : gateway->second;
        adapters.push_back(std::move(adapter));
    }
    freeifaddrs(list);
    return true;
}

}  // namespace platform
