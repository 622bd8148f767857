// The descriptors of this process that hold a TCP connection to a given port, found
// through the kernel's socket tables: a test can look at the sockets a library opened.
#pragma once

#include <vector>

std::vector<int> DescriptorsConnectedToPort(int port);
