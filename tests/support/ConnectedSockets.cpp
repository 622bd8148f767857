/*
 * Socket inodes from the IPv4 and IPv6 TCP tables are matched against the links in /proc/self/fd.
 * Each descriptor whose link reads "socket:[inode]" for a socket with a matching remote port is
 * returned.
 */
#include "support/ConnectedSockets.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Inodes of the table's sockets whose remote end is `port` (a row: "sl local remote st ...
// inode", addresses as hex "ADDRESS:PORT").
void AddInodesConnectedTo(const std::string& table, int port, std::set<std::string>& inodes) {
    std::ifstream rows(table);
    std::string row;
    // Skips the header row.
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
              inode)) {
            continue;
        }
        const std::size_t colon = remote.rfind(':');
        // The remote port is hex: "0100007F:1F90" gives 8080.
        if (colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port) {
            inodes.insert("socket:[" + inode + "]");
        }
    }
}

}  // namespace

std::vector<int> DescriptorsConnectedToPort(int port) {
    std::set<std::string> inodes;
    AddInodesConnectedTo("/proc/net/tcp", port, inodes);
    AddInodesConnectedTo("/proc/net/tcp6", port, inodes);
    std::vector<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error_code turns a descriptor that closed during the scan, such as the iterator's
        // own, into an empty path that matches nothing.
        if (inodes.contains(std::filesystem::read_symlink(entry.path(), ec).string())) {
            descriptors.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return descriptors;
}
