// The page from an HTTPS server whose certificate only the user's own authority vouches
// for, named in SSL_CERT_FILE or SSL_CERT_DIR.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CWebApp.h"
#include "app/window/CWebBrowser2.h"
#include "support/EnvironmentVariable.h"
#include "support/ThrowawayAuthority.h"
#include "support/TlsPageServer.h"
#include "testkit/TempDir.h"

namespace {

// Load watches the view's title for this exact text. If the two differ, every load that succeeds
// is reported as "nothing" after the minute's timeout.
constexpr const char* kPage = "<!DOCTYPE html><html><head><title>vouched page</title></head><body></body></html>";

// What the view did: "shown", "failed", or "nothing" within a minute.
using Outcome = std::string;

// Loads `address` in the launcher's browser until the page's title shows or the load fails.
Outcome Load(const std::string& address) {
    // Both signal handlers write into this one object through a pointer. It lives on Load's stack,
    // so they must be disconnected before Load returns. The outcome starts as "nothing" so that a
    // wait ended by the timeout reports that.
    struct Watch {
        GMainLoop* loop;
        Outcome outcome = "nothing";
    } watch{g_main_loop_new(nullptr, FALSE)};
    // The two empty callbacks drop whatever the browser passes to them, so no page call can reach
    // the launcher in this test.
    CWebBrowser2 browser;
    GtkWidget* view = browser.Create("/opt/vk-pelisand/Velkar", [](const std::string&) {},
                                     [](const std::vector<BridgeArgument>&) {});
    // A failed load ends the wait at once. Returning FALSE leaves the signal unhandled, so the
    // view's other load-failed handlers still run.
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, Watch* w) -> gboolean {
                         w->outcome = "failed";
                         g_main_loop_quit(w->loop);
                         return FALSE;
                     }),
                     &watch);
    // The title can change more than once during a load. Only the exact title of kPage ends the
    // wait, so any other title leaves the loop running.
    g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, Watch* w) {
                         if (g_strcmp0(webkit_web_view_get_title(v), "vouched page") == 0) {
                             w->outcome = "shown";
                             g_main_loop_quit(w->loop);
                         }
                     }),
                     &watch);
    // The timeout quits the loop but leaves the outcome as "nothing". It removes itself by
    // returning G_SOURCE_REMOVE, which is why the code below removes it by hand only when a signal
    // ended the wait.
    const guint timeout = g_timeout_add_seconds(
        60, +[](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        watch.loop);
    // Navigation is asynchronous, so the handlers can only fire once the loop runs.
    browser.Navigate(address);
    g_main_loop_run(watch.loop);
    if (watch.outcome != "nothing") {
        g_source_remove(timeout);
    }
    // Disconnecting by &watch removes both handlers at once, before watch goes out of scope.
    g_signal_handlers_disconnect_by_data(view, &watch);
    g_main_loop_unref(watch.loop);
    return watch.outcome;
}

}  // namespace

TEST(PageCertificate, ThePageShowsWhenTheUsersAuthorityVouchesForItsServerAndOnlyThen) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    TempDir install;
    theApp.SettleFolders(install.Path());
    TempDir files;
    const ThrowawayAuthority authority("Velkar page authority");
    const ThrowawayAuthority stranger("Someone else's authority");
    const std::string bundle = files.Path() + "/authority.pem";
    const std::string otherBundle = files.Path() + "/stranger.pem";
    // This folder is given as SSL_CERT_DIR, and it must exist before the authority writes its
    // certificate into it.
    const std::string hashed = files.Path() + "/hashed";
    authority.WriteBundle(bundle);
    stranger.WriteBundle(otherBundle);
    std::filesystem::create_directories(hashed);
    authority.WriteToHashedFolder(hashed);

    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::optional<std::string> folders;
        ServerCertificateOptions certificate;
        Outcome outcome;
    };
    // In the two "shown" cases, the authority that issues the server's certificate is trusted
    // through a file or a folder, and the certificate options are default. Each "failed" case
    // drops one of those conditions: no trust at all, the stranger's bundle, another host name, or
    // a validity period whose bounds are both negative.
    const std::vector<Case> cases = {
        {"neither variable", std::nullopt, std::nullopt, {}, "failed"},
        {"SSL_CERT_FILE", bundle, std::nullopt, {}, "shown"},
        {"SSL_CERT_DIR", std::nullopt, hashed, {}, "shown"},
        {"another authority", otherBundle, std::nullopt, {}, "failed"},
        {"a certificate for another host", bundle, std::nullopt, {.names = "DNS:page.example"}, "failed"},
        {"an expired certificate", bundle, std::nullopt, {.notBefore = -7200, .notAfter = -3600}, "failed"},
    };
    for (const Case& c : cases) {
        // Both variables are given for every case, including std::nullopt, before that case's
        // server and Load's browser are created. All of these objects end with the round.
        const EnvironmentVariable file("SSL_CERT_FILE", c.file);
        const EnvironmentVariable folders("SSL_CERT_DIR", c.folders);
        // A new server for each case means Requests holds only that case's traffic.
        const TlsPageServer server(authority.IssueServer(c.certificate), kPage);
        EXPECT_EQ(Load(server.BaseUrl() + "/entry.html"), c.outcome) << c.what;
        // In a failing case the server must see no request at all, so the refusal happened during
        // the TLS handshake and not after a page was fetched.
        if (c.outcome == "failed") {
            EXPECT_TRUE(server.Requests().empty()) << c.what;
        }
    }
}
