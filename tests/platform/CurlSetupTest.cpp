/*
 * Checks that the curl setup takes its trusted authorities from SSL_CERT_FILE and SSL_CERT_DIR.
 * The server is a loopback HTTPS server whose certificate only a test authority signs. The first
 * test sets up a bare easy handle with SetUpCurlHandle and reads curl's result and status code for
 * each environment case. The second test sends requests through HttpRequestKit and checks which
 * ones reached the server.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/CurlHandles.h"
#include "platform/CurlSetup.h"
#include "platform/HttpRequestKit.h"
#include "support/AuthorityFiles.h"
#include "support/EnvironmentVariable.h"
#include "testkit/LoopbackServer.h"

namespace {

// Accepting every byte keeps curl from ending the transfer with a write error.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// An HTTPS server on loopback whose certificate only the test's own authority vouches for.
class CurlSetupOverHttps : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.Server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        m_base = m_server.Start();
    }

    AuthorityFiles m_certificates;
    // m_certificates is declared first, so its files exist when the server is built from them.
    LoopbackServer m_server{m_certificates.ServerCertificateFile(), m_certificates.ServerKeyFile()};
    std::string m_base;
};

}  // namespace

// As curl and OpenSSL's own tools do: SSL_CERT_FILE and SSL_CERT_DIR each name where the
// trusted authorities are; unset or empty, the system's store alone is asked.
TEST_F(CurlSetupOverHttps, TrustsTheAuthoritiesTheEnvironmentNames) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::optional<std::string> folder;
        CURLcode result;
    };
    const std::vector<Case> cases = {
        {"neither", std::nullopt, std::nullopt, CURLE_PEER_FAILED_VERIFICATION},
        {"both empty", "", "", CURLE_PEER_FAILED_VERIFICATION},
        {"SSL_CERT_FILE", m_certificates.AuthorityFile(), std::nullopt, CURLE_OK},
        {"SSL_CERT_DIR", std::nullopt, m_certificates.AuthorityFolder(), CURLE_OK},
        {"SSL_CERT_DIR among others", std::nullopt, "/nowhere:" + m_certificates.AuthorityFolder(), CURLE_OK},
    };
    for (const Case& c : cases) {
        const EnvironmentVariable file("SSL_CERT_FILE", c.file);
        const EnvironmentVariable folder("SSL_CERT_DIR", c.folder);
        const platform::CurlEasy easy(curl_easy_init());
        ASSERT_TRUE(easy);
        curl_easy_setopt(easy.get(), CURLOPT_URL, (m_base + "/ok").c_str());
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Discard);
        // A fresh handle per case gets its URL and callback first and then SetUpCurlHandle, so no
        // case inherits another's settings.
        platform::SetUpCurlHandle(easy.get());
        EXPECT_EQ(curl_easy_perform(easy.get()), c.result) << c.name;
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        // A failed handshake leaves the response code at 0.
        EXPECT_EQ(status, c.result == CURLE_OK ? 200 : 0) << c.name;
    }
}

TEST_F(CurlSetupOverHttps, ReportsReachAServerThatTheEnvironmentsAuthorityVouchesFor) {
    platform::HttpRequestKit::Settings settings;
    settings.exitGrace = std::chrono::seconds(60);
    {
        // With no authority named, the kit accepts the request but it never reaches the server.
        // The inner scope ends that kit and that variable setting before the trusted run.
        const EnvironmentVariable file("SSL_CERT_FILE", std::nullopt);
        platform::HttpRequestKit kit(settings);
        ASSERT_TRUE(kit.AddRequest(m_base + "/ok?untrusted"));
        kit.Finish();
    }
    EXPECT_TRUE(m_server.Requests().empty());

    const EnvironmentVariable file("SSL_CERT_FILE", m_certificates.AuthorityFile());
    platform::HttpRequestKit kit(settings);
    ASSERT_TRUE(kit.AddRequest(m_base + "/ok?trusted"));
    kit.Finish();
    // Only the trusted request arrives.
    EXPECT_EQ(m_server.Requests(), std::vector<std::string>{"/ok?trusted"});
}
