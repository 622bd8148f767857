/*
 * Makes curl open each socket of a handle with SOCK_CLOEXEC, so child processes do not inherit the
 * launcher's connections.
 */
#include "platform/CurlSockets.h"

#include <curl/curl.h>
#include <sys/socket.h>

namespace platform {

namespace {

curl_socket_t OpenCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace

void OpenSocketsCloseOnExec(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenCloseOnExec);
}

}  // namespace platform
