// The bridge belongs to the entry page's origin: a page of another site that the main
// frame comes to show, by a redirect of the entry page, by its script or by the player's
// click on a link of an advert frame aimed at the top page, gets no window.external and
// cannot log in, while a page of the entry origin that follows still logs in and starts
// the game, also when a web process started later shows it. A call that reaches the
// launcher from another origin anyway is refused.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CWebApp.h"
#include "app/window/CWebCDlg.h"
#include "app/LayerLayout.h"
#include "app/PageBridgeMessage.h"
#include "LauncherWindowFixture.h"
#include "support/CountOf.h"
#include "support/FakeGame.h"
#include "support/LogFile.h"
#include "support/SigningKey.h"

namespace {

std::string HostPort(const std::string& base) { return base.substr(base.rfind(':') + 1); }

class PageBridgeOriginInput : public LauncherWindowInput {
protected:
    void SetUp() override {
        LauncherWindowInput::SetUp();
        game = std::make_unique<FakeGame>(theApp.GetClientPath());
        key.SignFile(game->ExePath());
        TrustWhenTheRunStarts(key.PublicKeyPem());
        // localhost is another site than 127.0.0.1, though the same server answers.
        otherSite = "http://localhost:" + HostPort(server.BaseUrl());
        ServePage("/login", R"(window.external.JavascriptToCsharp("LoginResult", "true|own");)");
    }

    // The page of the other site: it reports what it has of the bridge, tries to log in
    // with it, and goes back to the entry origin's login page.
    void ServeOtherSitePage() {
        ServePage("/other", R"(
          report("other", typeof (window.external && window.external.JavascriptToCsharp));
          try {
            window.external.JavascriptToCsharp("LoginResult", "true|other");
          } catch (error) {
          }
          location.href = ")" + server.BaseUrl() + R"(/login";)");
    }

    // The run ended with the game's start and only the entry origin's login reached the
    // bridge; answers the log.
    std::string ExpectOnlyTheEntryOriginLoggedIn(int result) {
        EXPECT_EQ(result, platform::IDCANCEL) << "the login page's call starts the game";
        EXPECT_TRUE(game->WaitForStart());
        EXPECT_EQ(game->Arguments(), (std::vector<std::string>{"--parameters=own", "--plat_extra=zone:3"}));
        const std::string log = CloseAndReadLog();
        EXPECT_EQ(log.find("already login"), std::string::npos) << log;
        EXPECT_EQ(CountOf(log, "] method:"), 1u) << log;
        return log;
    }

    SigningKey key;
    std::unique_ptr<FakeGame> game;
    std::string otherSite;
};

}  // namespace

TEST_F(PageBridgeOriginInput, AnEntryPageRedirectedToAnotherSiteLeavesItWithoutTheBridge) {
    const std::string target = otherSite + "/other";
    server.Server().Get("/entry", [target](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(target);
    });
    ServeOtherSitePage();
    ExpectOnlyTheEntryOriginLoggedIn(RunWindow([] { return false; }));
    EXPECT_TRUE(Reported("other=undefined"));
}

TEST_F(PageBridgeOriginInput, AnEntryPageScriptMovingToAnotherSiteLeavesItWithoutTheBridge) {
    ServePage("/entry", "location.href = \"" + otherSite + "/other\";");
    ServeOtherSitePage();
    ExpectOnlyTheEntryOriginLoggedIn(RunWindow([] { return false; }));
    EXPECT_TRUE(Reported("other=undefined"));
}

TEST_F(PageBridgeOriginInput, AClickOnAnAdvertLinkAimedAtTheTopLeavesItsSiteWithoutTheBridge) {
    // The advert's frame covers the whole page; its link, the whole frame.
    ServePage("/entry", R"(
      var frame = document.createElement("iframe");
      frame.src = ")" + otherSite + R"(/advert";
      frame.style = "position: fixed; left: 0; top: 0; width: 100%; height: 100%; border: 0";
      document.body.appendChild(frame);)");
    ServePage("/advert", R"(
      var link = document.createElement("a");
      link.href = ")" + otherSite + R"(/other";
      link.target = "_top";
      link.textContent = "advert";
      link.style = "display: block; width: 100vw; height: 100vh";
      document.body.appendChild(link);
      report("advert", "shown");)");
    ServeOtherSitePage();
    int steps = 0;
    const int result = RunWindow([&] {
        if (!Reported("advert=shown") || !gtk_widget_get_mapped(dialog.GetSafeHwnd())) {
            return false;
        }
        using namespace layer_layout;
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gtk_widget_get_window(dialog.GetSafeHwnd()), &x, &y);
        // One poll for each: the pointer comes onto the page, is pressed, is released.
        switch (steps++) {
        case 0: MovePointer(x + kBrowser.x + 10, y + kBrowser.y + 10); break;
        case 1: MovePointer(x + kBrowser.x + kBrowser.width / 2, y + kBrowser.y + kBrowser.height / 2); break;
        case 2: PressButton(true); break;
        case 3: PressButton(false); break;
        }
        return false;
    });
    if (steps == 3) {
        PressButton(false);
    }
    ExpectOnlyTheEntryOriginLoggedIn(result);
    EXPECT_GE(steps, 4);
    EXPECT_TRUE(Reported("other=undefined")) << "the click took the top page to the advert's site";
}

TEST_F(PageBridgeOriginInput, AnEntryOriginPageInAWebProcessStartedAfterTheEntryPageStillLogsIn) {
    ServePage("/entry", R"(report("entry", "shown");)");
    bool restarted = false;
    const int result = RunWindow([&] {
        if (!restarted && Reported("entry=shown")) {
            webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(dialog.m_pWebCDlg->m_browser.GetWidget()));
            dialog.m_pWebCDlg->m_browser.Navigate(server.BaseUrl() + "/login");
            restarted = true;
        }
        return false;
    });
    ExpectOnlyTheEntryOriginLoggedIn(result);
}

TEST_F(PageBridgeOriginInput, ACallFromAPageOfAnotherOriginIsRefusedByTheLauncher) {
    // Another origin of the same site: its page is shown by the web process that showed
    // the entry page, which is then told that origin is the entry page's, as a web process
    // that does not keep the rule would act.
    LoopbackServer otherOrigin;
    const std::string otherBase = otherOrigin.Start();
    AnswerReports(otherOrigin);
    ServePage("/other", R"(
      report("other", typeof (window.external && window.external.JavascriptToCsharp));
      window.external.JavascriptToCsharp("LoginResult", "true|other");
      report("called", 1);)", &otherOrigin);
    ServePage("/entry", R"(report("entry", "shown");)");
    const auto tellOrigin = [this](const std::string& origin) {
        webkit_web_context_send_message_to_all_extensions(
            webkit_web_view_get_context(WEBKIT_WEB_VIEW(dialog.m_pWebCDlg->m_browser.GetWidget())),
            webkit_user_message_new(kPageBridgeOriginMessageName, g_variant_new_string(origin.c_str())));
    };
    const auto goTo = [this](const std::string& address) {
        const std::string script = "location.href = \"" + address + "\";";
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(dialog.m_pWebCDlg->m_browser.GetWidget()),
                                            script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    int step = 0;
    const int result = RunWindow([&] {
        if (step == 0 && Reported("entry=shown")) {
            tellOrigin(otherBase);
            goTo(otherBase + "/other");
            ++step;
        } else if (step == 1 && Reported("called=1", &otherOrigin)) {
            tellOrigin(server.BaseUrl());
            goTo(server.BaseUrl() + "/login");
            ++step;
        }
        return false;
    });
    EXPECT_TRUE(Reported("other=function", &otherOrigin)) << "the page had the bridge and called it";
    const std::string log = ExpectOnlyTheEntryOriginLoggedIn(result);
    EXPECT_NE(log.find("[ERROR][CWebBrowser2::OnBridgeCall::"), std::string::npos) << log;
    EXPECT_NE(log.find("][page bridge call refused from " + otherBase + "]\n"), std::string::npos) << log;
}
