/*
 * Tests ServerChainIsVouchedFor, which decides whether a server's PEM chain is trusted for a given
 * host by the certificate authorities the user names: a bundle file and a colon-separated list of
 * hashed folders. The fixture writes a throwaway authority into both forms before each test. A
 * case table then varies the trust source, chain, host, validity window and key usage. A reason is
 * written exactly when a check fails. A last test shows those two sources come from SSL_CERT_FILE
 * and SSL_CERT_DIR.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ServerCertificateCheck.h"
#include "support/EnvironmentVariable.h"
#include "support/ThrowawayAuthority.h"
#include "testkit/TempDir.h"

using platform::ServerChainIsVouchedFor;
using platform::UserCertificateAuthorities;

namespace {

class ServerCertificateCheck : public ::testing::Test {
protected:
    // Both trust stores are written before each test, so each case can pick either.
    ServerCertificateCheck() {
        m_authority.WriteBundle(Bundle());
        std::filesystem::create_directories(Folder());
        m_authority.WriteToHashedFolder(Folder());
    }

    std::string Bundle() const { return m_files.Path() + "/authority.pem"; }
    std::string Folder() const { return m_files.Path() + "/hashed"; }

    TempDir m_files;
    ThrowawayAuthority m_authority{"Velkar test authority"};
};

}  // namespace

TEST_F(ServerCertificateCheck, OnlyAChainTheUsersAuthorityVouchesForThisHostPasses) {
    const ThrowawayAuthority stranger("Someone else's authority");
    const ThrowawayAuthority intermediate = m_authority.IssueIntermediate("Velkar test intermediate");
    // chainPem carries the intermediate after the server certificate; certificatePem is the server
    // certificate alone.
    const ServerIdentity throughIntermediate = intermediate.IssueServer();
    struct Case {
        const char* what;
        std::string chain;
        std::string host;
        UserCertificateAuthorities authorities;
        bool passes;
    };
    // authorities is {file, folders}; folders may list several folders joined by colons.
    const std::vector<Case> cases = {
        {"bundle", m_authority.IssueServer().chainPem, "127.0.0.1", {Bundle(), ""}, true},
        {"hashed folder", m_authority.IssueServer().chainPem, "127.0.0.1", {"", Folder()}, true},
        {"second of two folders", m_authority.IssueServer().chainPem, "127.0.0.1",
         {"", m_files.Path() + "/missing:" + Folder()}, true},
        {"name", m_authority.IssueServer({.names = "DNS:page.example"}).chainPem, "page.example",
         {Bundle(), ""}, true},
        {"IPv6 address", m_authority.IssueServer({.names = "IP:::1"}).chainPem, "::1", {Bundle(), ""}, true},
        {"intermediate sent by the server", throughIntermediate.chainPem, "127.0.0.1", {Bundle(), ""}, true},
        {"intermediate not sent", throughIntermediate.certificatePem, "127.0.0.1", {Bundle(), ""}, false},
        {"another authority", stranger.IssueServer().chainPem, "127.0.0.1", {Bundle(), ""}, false},
        {"another host", m_authority.IssueServer({.names = "DNS:page.example"}).chainPem, "other.example",
         {Bundle(), ""}, false},
        {"another address", m_authority.IssueServer().chainPem, "127.0.0.2", {Bundle(), ""}, false},
        {"a name is no address", m_authority.IssueServer({.names = "DNS:127.0.0.1"}).chainPem, "127.0.0.1",
         {Bundle(), ""}, false},
        {"expired", m_authority.IssueServer({.notBefore = -7200, .notAfter = -3600}).chainPem, "127.0.0.1",
         {Bundle(), ""}, false},
        {"not yet valid", m_authority.IssueServer({.notBefore = 3600, .notAfter = 7200}).chainPem, "127.0.0.1",
         {Bundle(), ""}, false},
        {"a client's certificate", m_authority.IssueServer({.usage = "clientAuth"}).chainPem, "127.0.0.1",
         {Bundle(), ""}, false},
        {"no authorities", m_authority.IssueServer().chainPem, "127.0.0.1", {"", ""}, false},
        {"unreadable bundle", m_authority.IssueServer().chainPem, "127.0.0.1",
         {m_files.Path() + "/missing.pem", Folder()}, false},
        {"no certificate", "", "127.0.0.1", {Bundle(), ""}, false},
        {"no host", m_authority.IssueServer().chainPem, "", {Bundle(), ""}, false},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(ServerChainIsVouchedFor(c.chain, c.host, c.authorities, &reason), c.passes) << c.what;
        // An empty reason means pass and a non-empty one means failure, so a failing case must
        // explain itself.
        EXPECT_EQ(reason.empty(), c.passes) << c.what << ": " << reason;
    }
}

// A server certificate listed in the bundle is trusted directly, without its issuing authority
// being there.
TEST_F(ServerCertificateCheck, TheServersOwnCertificateInTheBundleIsTrustedAsItStands) {
    const ServerIdentity server = m_authority.IssueServer();
    const std::string pinned = m_files.Path() + "/server.pem";
    std::ofstream(pinned) << server.certificatePem;
    // A null reason pointer is accepted when no reason is wanted.
    EXPECT_TRUE(ServerChainIsVouchedFor(server.chainPem, "127.0.0.1", {pinned, ""}, nullptr));
}

TEST(UserCertificateAuthorities, AreTheTwoVariablesOpenSslReads) {
    {
        // SSL_CERT_FILE fills file and SSL_CERT_DIR fills folders, both copied as given, including
        // the colon list.
        const EnvironmentVariable file("SSL_CERT_FILE", "/etc/velkar/ca.pem");
        const EnvironmentVariable folders("SSL_CERT_DIR", "/a:/b");
        const UserCertificateAuthorities authorities = platform::UserCertificateAuthoritiesFromEnvironment();
        EXPECT_EQ(authorities.file, "/etc/velkar/ca.pem");
        EXPECT_EQ(authorities.folders, "/a:/b");
    }
    // std::nullopt leaves the variable unset, which must give an empty set of authorities.
    const EnvironmentVariable file("SSL_CERT_FILE", std::nullopt);
    const EnvironmentVariable folders("SSL_CERT_DIR", std::nullopt);
    EXPECT_TRUE(platform::UserCertificateAuthoritiesFromEnvironment().Empty());
}
