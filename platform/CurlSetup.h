// What every request of the launcher shares (the configuration, the archive, the reports),
// set on its libcurl easy handle in one place so no request misses a part of it.
#pragma once

typedef void CURL;

namespace platform {

// Redirects followed by a request before it fails (CURLE_TOO_MANY_REDIRECTS).
inline constexpr long kCurlMaxRedirects = 10;

// http and https only, redirects included, followed up to kCurlMaxRedirects; no signals
// (libcurl's SIGPIPE and alarm handling would change the disposition of a process with
// several threads); sockets opened close-on-exec, as every descriptor of the launcher; and
// the certificate authorities that SSL_CERT_FILE and SSL_CERT_DIR name, as OpenSSL's own
// tools take them: each, when set and not empty, stands for the system's file or folder.
void SetUpCurlHandle(CURL* easy);

}  // namespace platform
