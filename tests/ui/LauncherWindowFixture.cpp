#include "LauncherWindowFixture.h"

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/CImpIDispatch.h"
#include "app/CWebApp.h"
#include "app/window/CWebCDlg.h"
#include "platform/MessageBox.h"
#include "settings/ServerHostForTests.h"
#include "support/ConfigEndpoint.h"
#include "testkit/WaitUntil.h"

namespace {

// Reports what the page sees back to the server, one request per value.
constexpr const char* kReportScript = R"(
<script>
function report(name, value) {
  var request = new XMLHttpRequest();
  request.open("GET", "/report?" + name + "=" + encodeURIComponent(String(value)), false);
  request.send();
}
</script>)";

}  // namespace

void LauncherWindowInput::SetUp() {
    // Without a display GTK cannot start, and the test stops here.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    const std::string base = server.Start();
    SetServerHostForTests(base);
    theApp.SettleFolders(install.Path());
    std::filesystem::create_directories(theApp.GetClientPath());
    // The version written here equals ClientMiniUpdateVersion in the served configuration.
    std::ofstream(theApp.GetClientPath() + "/game_client_version.txt") << "1.0.0.0";
    theApp.m_lpCmdLine = {"/opt/vk-pelisand/Velkar"};
    theApp.m_pDispatch = std::make_unique<CImpIDispatch>();
    theApp.m_pMainWnd = &dialog;
    platform::SetMessageBoxHandler(
        [this](const std::string& text, const std::string& caption, unsigned type) {
            // Each box is recorded as caption|text|type and answered with IDOK, so no dialog waits
            // for a click during the run.
            boxes.push_back(caption + "|" + text + "|" + std::to_string(type));
            return platform::IDOK;
        });
    server.Server().Get(kConfigPath, [base](const httplib::Request&, httplib::Response& res) {
        res.set_content("EntryUrl=" + base + "/entry\nClientMiniUpdateVersion=1.0.0.0\n"
                        "CustomParameters=zone:3\n",
                        "text/plain");
    });
    AnswerReports(server);
}

void LauncherWindowInput::TearDown() {
    theApp.m_pMainWnd = nullptr;
    theApp.m_pDispatch = nullptr;
    platform::SetMessageBoxHandler(nullptr);
}

void LauncherWindowInput::AnswerReports(LoopbackServer& on) {
    on.Server().Get("/report", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("", "text/plain");
    });
}

void LauncherWindowInput::ServePage(const std::string& path, const std::string& body, LoopbackServer* on) {
    // The magenta background lets screenshots tell the page's pixels apart from the picture and
    // the root window.
    const std::string page = std::string("<html><body style=\"margin:0;background:#ff00ff\">") +
                             kReportScript + "<script>" + body + "</script></body></html>";
    (on ? on : &server)->Server().Get(path, [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html");
    });
}

bool LauncherWindowInput::Reported(const std::string& query, const LoopbackServer* to) const {
    // Each request is compared whole with "/report?" plus the query, so the value must be given
    // encoded, as the page's encodeURIComponent sent it.
    for (const std::string& request : (to ? to : &server)->Requests()) {
        if (request == "/report?" + query) {
            return true;
        }
    }
    return false;
}

bool LauncherWindowInput::ReportSent(const std::string& message) const {
    for (const std::string& request : server.Requests()) {
        // Matches any request whose text contains error_msg= followed by the message in its
        // encoded form.
        if (request.find("error_msg=" + message) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool LauncherWindowInput::ReportArrives(const std::string& message) const {
    return WaitUntil([&] { return ReportSent(message); }, std::chrono::seconds(30));
}

int LauncherWindowInput::RunWindow(std::function<bool()> step, int seconds) {
    struct Poll {
        std::function<bool()> step;
        CWebDlg* dialog;
        std::chrono::steady_clock::time_point deadline;
        bool done = false;
    } poll{std::move(step), &dialog,
           std::chrono::steady_clock::now() + std::chrono::seconds(seconds)};
    // Fires every 50 ms on the UI thread while DoModal runs. Once done is set it keeps firing but
    // does nothing, until the source is removed after DoModal returns.
    const guint source = g_timeout_add(50, +[](gpointer data) -> gboolean {
        auto* p = static_cast<Poll*>(data);
        if (p->done) {
            return G_SOURCE_CONTINUE;
        }
        // Past the deadline the test fails and the window is ended with -1, so a step that never
        // answers true cannot hang the test.
        if (std::chrono::steady_clock::now() > p->deadline) {
            ADD_FAILURE() << "the window's run took too long";
            p->done = true;
            p->dialog->EndDialog(-1);
        } else {
            p->done = p->step();
        }
        return G_SOURCE_CONTINUE;
    }, &poll);
    const int result = dialog.DoModal();
    // The source points at the local poll, so it must be removed before this function returns.
    g_source_remove(source);
    return result;
}

void LauncherWindowInput::TrustWhenTheRunStarts(std::string pem) {
    m_trustedPem = std::move(pem);
    // Runs at high priority once the window's loop starts, before other pending work, and hands
    // the stored key to the window part that checks the game's signature.
    g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer data) -> gboolean {
        auto* self = static_cast<LauncherWindowInput*>(data);
        self->dialog.m_pWebCDlg->m_strPublisherKeyPem = self->m_trustedPem;
        return G_SOURCE_REMOVE;
    }, this, nullptr);
}


