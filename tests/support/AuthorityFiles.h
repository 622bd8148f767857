// A throwaway certificate authority and a server certificate it signed for 127.0.0.1, as
// PEM files in a temporary folder, for what reads them from files (curl, an HTTPS
// loopback server): the authority alone, a folder holding it under its subject hash
// ("<hash>.0", as OpenSSL looks authorities up in a folder), and the server's
// certificate and key.
#pragma once

#include <string>

#include "testkit/TempDir.h"

class AuthorityFiles {
public:
    AuthorityFiles();

    std::string AuthorityFile() const { return m_folder.Path() + "/ca.pem"; }
    std::string AuthorityFolder() const { return m_folder.Path() + "/authorities"; }
    std::string ServerCertificateFile() const { return m_folder.Path() + "/server.pem"; }
    std::string ServerKeyFile() const { return m_folder.Path() + "/server-key.pem"; }

private:
    TempDir m_folder{"velkar-test-tls"};
};
