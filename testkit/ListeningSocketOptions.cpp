#include "testkit/ListeningSocketOptions.h"

#include <fcntl.h>
#include <sys/socket.h>

// Both results are ignored, so a failed call leaves the socket as it was.
void ListeningSocketOptions(int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
}
