/*
 * Gives each curl easy handle the common options. Only http and https are allowed, both for the
 * first request and for every redirect. Redirects are followed up to kCurlMaxRedirects, curl uses
 * no signals, and sockets open close-on-exec. Certificate locations come from SSL_CERT_FILE and
 * SSL_CERT_DIR when these are set and not empty.
 */
#include "platform/CurlSetup.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <cstdlib>

namespace platform {

namespace {

// SOCK_CLOEXEC keeps the socket out of any process the launcher starts.
curl_socket_t OpenCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// An empty value counts as unset, so it cannot replace curl's default certificate store.
const char* EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

void SetUpCurlHandle(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kCurlMaxRedirects);
    // Keeps curl from using signals for its timeouts, which handles used on other threads need.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenCloseOnExec);
    if (const char* file = EnvironmentPath("SSL_CERT_FILE")) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, file);
    }
    if (const char* folder = EnvironmentPath("SSL_CERT_DIR")) {
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
    }
}

}  // namespace platform
