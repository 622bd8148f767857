/*
 * The constructor does all the work: one throwaway authority writes its bundle and its hashed
 * folder, then issues the server identity, whose certificate and key are written as PEM.
 */
#include "support/AuthorityFiles.h"

#include <filesystem>
#include <fstream>

#include "support/ThrowawayAuthority.h"

AuthorityFiles::AuthorityFiles() {
    const ThrowawayAuthority authority("Velkar Test Authority");
    authority.WriteBundle(AuthorityFile());
    std::filesystem::create_directories(AuthorityFolder());
    authority.WriteToHashedFolder(AuthorityFolder());
    const ServerIdentity server = authority.IssueServer();
    std::ofstream(ServerCertificateFile(), std::ios::binary) << server.certificatePem;
    std::ofstream(ServerKeyFile(), std::ios::binary) << server.keyPem;
}
