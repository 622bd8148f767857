// The main window run for real: the update worker against a loopback server, the entry
// page in WebKitGTK calling window.external, the picture's shape on the X server, and
// the game started as a real process.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/CWebApp.h"
#include "app/window/CWebCDlg.h"
#include "app/window/CWebDlg.h"
#include "app/LayerLayout.h"
#include "EventMark.h"
#include "LauncherWindowFixture.h"
#include "platform/ProgramPath.h"
#include "support/CountOf.h"
#include "support/FakeGame.h"
#include "support/LogFile.h"
#include "support/SigningKey.h"

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

// A root-window screenshot read pixel by pixel.
class Screenshot {
public:
    Screenshot() {
        GdkWindow* root = gdk_get_default_root_window();
        // Captures the whole root window, so any screen point, including outside the window's
        // shape, can be read.
        m_pixbuf = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                              gdk_window_get_height(root));
    }
    ~Screenshot() { g_object_unref(m_pixbuf); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    void Save(const std::string& path) const { gdk_pixbuf_save(m_pixbuf, path.c_str(), "png", nullptr, nullptr); }

    // Packs the pixel at x,y as 0xRRGGBB for comparison with colour constants; the offset uses the
    // row stride and channel count, so it works with or without an alpha channel.
    unsigned Rgb(int x, int y) const {
        const guchar* p = gdk_pixbuf_get_pixels(m_pixbuf) + y * gdk_pixbuf_get_rowstride(m_pixbuf) +
                          x * gdk_pixbuf_get_n_channels(m_pixbuf);
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }

private:
    GdkPixbuf* m_pixbuf;
};

// Sets and clears the root window's background, so wherever the window's shape leaves a hole,
// screenshots show this colour.
void PaintRootBackground(unsigned long rgb) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XSetWindowBackground(display, DefaultRootWindow(display), rgb);
    XClearWindow(display, DefaultRootWindow(display));
    XFlush(display);
}

}  // namespace

TEST_F(LauncherWindowInput, PictureShapeAndPageOnScreenThenTheCloseButtonEndsTheRun) {
    constexpr unsigned kRootGreen = 0x00ff00;
    struct Point {
        int x, y;
    };
    using namespace layer_layout;
    constexpr Point kLast{kWidth - 1, kHeight - 1};
    // One pixel inside the browser area's corner, to check that the page reaches the area's edge.
    constexpr Point kPageCorner{kBrowser.x + 1, kBrowser.y + 1};
    // Centre of the browser area.
    constexpr Point kInPage{kBrowser.x + kBrowser.width / 2, kBrowser.y + kBrowser.height / 2};
    // Centre of the close button, where the pointer is moved to click.
    constexpr Point kClose{kCloseButton.x + kCloseButton.width / 2, kCloseButton.y + kCloseButton.height / 2};
    PaintRootBackground(kRootGreen);
    ServePage("/entry", "window.onload = function () { report('loaded', 1); };");
    int originX = 0;
    int originY = 0;
    bool shot = false;
    std::optional<std::chrono::steady_clock::time_point> paintDeadline;
    int polls = 0;
    // The step waits for the page's load report, then for a screenshot with green corners and a
    // magenta page. It checks that screenshot and moves the pointer to the close button, and after
    // that it presses and releases until the close ends the run.
    const int result = RunWindow([&] {
        if (!shot) {
            if (!Reported("loaded=1")) {
                return false;
            }
            // The window's screen origin is the base for every point read from the screenshot.
            gdk_window_get_origin(gtk_widget_get_window(dialog.GetSafeHwnd()), &originX, &originY);
            Screenshot screen;
            const bool corners = screen.Rgb(originX, originY) == kRootGreen &&
                                 screen.Rgb(originX + kLast.x, originY + kLast.y) == kRootGreen;
            const bool page = screen.Rgb(originX + kInPage.x, originY + kInPage.y) == 0xff00ffu &&
                              screen.Rgb(originX + kPageCorner.x, originY + kPageCorner.y) == 0xff00ffu;
            // WebKit paints the loaded page a little later, later still on a busy machine.
            if (!paintDeadline) {
                paintDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            }
            // Until 30 s after the first try, a frame that does not match yet is retried; after
            // that the checks below run anyway and record any failure.
            if (!(corners && page) && std::chrono::steady_clock::now() < *paintDeadline) {
                return false;
            }
            // A copy is kept in the test temp folder for inspection, and VELKAR_SCREENSHOT can
            // name another path.
            screen.Save(::testing::TempDir() + "launcher-window.png");
            if (const char* keep = std::getenv("VELKAR_SCREENSHOT")) {
                screen.Save(keep);
            }
            EXPECT_EQ(screen.Rgb(originX, originY), kRootGreen) << "top-left corner see-through";
            EXPECT_EQ(screen.Rgb(originX + kLast.x, originY + kLast.y), kRootGreen) << "bottom-right corner";
            // 640,300 lies inside the picture, so the root colour must not show there.
            EXPECT_NE(screen.Rgb(originX + 640, originY + 300), kRootGreen) << "the picture";
            EXPECT_EQ(screen.Rgb(originX + kInPage.x, originY + kInPage.y), 0xff00ffu) << "the page's background";
            EXPECT_EQ(screen.Rgb(originX + kPageCorner.x, originY + kPageCorner.y), 0xff00ffu)
                << "the browser's corner";
            shot = true;
            // Counting restarts so that the first poll after this presses the button (1 is odd)
            // and the next releases it.
            polls = 0;
            MovePointer(originX + kClose.x, originY + kClose.y);
            return false;
        }
        // One poll each for the press and the release, so the button sees them apart.
        PressButton(++polls % 2 == 1);
        return false;
    });
    // The run can end between a press and its release: a button left down would hold the
    // pointer for the next window on this display.
    if (polls % 2 == 1) {
        // Releases the button that was still held down.
        PressButton(false);
    }
    EXPECT_TRUE(shot);
    // The close button ends the run with IDOK, and the log shows the way through CWebDlg::Close.
    EXPECT_EQ(result, platform::IDOK);
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("[CWebDlg::Close::"), std::string::npos);
    EXPECT_NE(log.find("] wnd destory\n"), std::string::npos);
}

TEST_F(LauncherWindowInput, PageCallsReachTheLayerAndTheLoginStartsTheSignedGame) {
    SigningKey key;
    // A fake game in the client folder, signed with a key the window is told to trust when its run
    // starts, so that the login can start it.
    FakeGame game(theApp.GetClientPath());
    key.SignFile(game.ExePath());
    // The entry page calls the bridge with one, two and three arguments and with a number, then
    // navigates. /second checks that the bridge is still there, raises alert and confirm, and logs
    // in with the text after "true|".
    ServePage("/entry", R"(
      var member = window.external.JavascriptToCsharp;
      report("path", member("GetCommandLine", ""));
      report("one", typeof member("GetCommandLine"));
      report("three", member("x", "GetCommandLine", "y"));
      report("number", member(5, "GetCommandLine"));
      report("other", "[" + member("Other", "GetCommandLine") + "]");
      location.href = "/second";)");
    ServePage("/second", R"(
      report("second", window.external.JavascriptToCsharp("GetCommandLine", ""));
      alert("hello");
      report("confirm", confirm("sure?"));
      window.external.JavascriptToCsharp("LoginResult", "true|token 1;x");)");
    TrustWhenTheRunStarts(key.PublicKeyPem());
    // The step never ends the run; the game's start ends it, with IDCANCEL.
    const int result = RunWindow([] { return false; });
    EXPECT_EQ(result, platform::IDCANCEL) << "the game start ends the run";
    EXPECT_TRUE(dialog.m_pWebCDlg->m_session.m_bLoginOk);
    ASSERT_TRUE(game.WaitForStart());
    // The login text after "true|" and the configuration's CustomParameters become the game's two
    // arguments.
    EXPECT_EQ(game.Arguments(),
              (std::vector<std::string>{"--parameters=token 1;x", "--plat_extra=zone:3"}));

    // The program path, encoded for comparison with the encoded values in the report queries.
    const std::string path = httplib::detail::encode_query_param(platform::GetProgramPath());
    EXPECT_TRUE(Reported("path=" + path));
    EXPECT_TRUE(Reported("second=" + path)) << "window.external after a navigation";
    // One argument yields undefined, ("x", name, "y") still yields the path, and a number or
    // "Other" as the first argument yields an empty answer.
    EXPECT_TRUE(Reported("one=undefined"));
    EXPECT_TRUE(Reported("three=" + path));
    EXPECT_TRUE(Reported("number="));
    EXPECT_TRUE(Reported("other=%5B%5D"));
    EXPECT_TRUE(Reported("confirm=true"));
    // alert and confirm both go through the message-box handler, recorded as caption|text|type;
    // its IDOK answer makes confirm return true.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "提示|hello|16");
    EXPECT_EQ(boxes[1], "提示|sure?|16");
    // The success report leaves on its own thread, so it is waited for rather than looked up once.
    EXPECT_TRUE(ReportArrives("game%20start%20success"));

    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("] method:LoginResult\n"), std::string::npos);
    EXPECT_NE(log.find("[CWebDlg::Cancel::"), std::string::npos);
    // The log names the method that was called but never the login token.
    EXPECT_EQ(log.find("token 1"), std::string::npos);
}

TEST_F(LauncherWindowInput, AnEmbeddedFrameOfAnotherSiteCannotLogInWhileTheTopPageCan) {
    SigningKey key;
    FakeGame game(theApp.GetClientPath());
    key.SignFile(game.ExePath());
    // The top page on 127.0.0.1 embeds a frame from localhost: another site. It logs in
    // only once the frame has tried every way it has.
    const std::string framePort = server.BaseUrl().substr(server.BaseUrl().rfind(':') + 1);
    ServePage("/entry", R"(
      window.addEventListener("message", function (event) {
        if (event.data === "frame-done") {
          report("topPage", "login");
          window.external.JavascriptToCsharp("LoginResult", "true|from-top");
        }
      });
      var frame = document.createElement("iframe");
      frame.src = "http://localhost:)" + framePort + R"(/frame";
      document.body.appendChild(frame);)");
    // The frame tries each route to the bridge and reports each outcome, then tells the top page
    // it is done; only then does the top page log in.
    ServePage("/frame", R"(
      var login = ["LoginResult", "true|from-frame"];
      function attempt(name, route) {
        var outcome;
        try {
          outcome = String(route());
        } catch (error) {
          outcome = "refused:" + error.name;
        }
        report(name, outcome);
      }
      function postToHandlers(handlers) {
        var posted = 0;
        ["velkarExternal", "external", "JavascriptToCsharp", "velkar", "bridge"].forEach(function (name) {
          if (handlers && handlers[name]) {
            handlers[name].postMessage(login);
            ++posted;
          }
        });
        return "posted " + posted;
      }
      attempt("own", function () { return window.external.JavascriptToCsharp(login[0], login[1]); });
      attempt("parent", function () { return parent.external.JavascriptToCsharp(login[0], login[1]); });
      attempt("top", function () { return top.external.JavascriptToCsharp(login[0], login[1]); });
      attempt("handlers", function () { return postToHandlers(window.webkit && window.webkit.messageHandlers); });
      attempt("topHandlers", function () { return postToHandlers(top.webkit.messageHandlers); });
      attempt("topEvent", function () {
        top.document.dispatchEvent(new CustomEvent("JavascriptToCsharp", { detail: login }));
      });
      attempt("ownEvent", function () {
        document.dispatchEvent(new CustomEvent("JavascriptToCsharp", { detail: login }));
        window.dispatchEvent(new CustomEvent("JavascriptToCsharp", { detail: login }));
        return "sent";
      });
      attempt("postToTop", function () { top.postMessage(login, "*"); return "sent"; });
      top.postMessage("frame-done", "*");)");
    TrustWhenTheRunStarts(key.PublicKeyPem());
    const int result = RunWindow([] { return false; });
    EXPECT_EQ(result, platform::IDCANCEL) << "the top page's login starts the game";
    ASSERT_TRUE(game.WaitForStart());
    EXPECT_EQ(game.Arguments(),
              (std::vector<std::string>{"--parameters=from-top", "--plat_extra=zone:3"}));

    // Every route was tried, and none reached the launcher.
    EXPECT_TRUE(Reported("own=refused%3ATypeError"));
    // Cross-origin access to the parent, the top page, its message handlers or its document is
    // refused with SecurityError.
    EXPECT_TRUE(Reported("parent=refused%3ASecurityError"));
    EXPECT_TRUE(Reported("top=refused%3ASecurityError"));
    // No message handler is visible to the frame, so nothing was posted.
    EXPECT_TRUE(Reported("handlers=posted%200"));
    EXPECT_TRUE(Reported("topHandlers=refused%3ASecurityError"));
    EXPECT_TRUE(Reported("topEvent=refused%3ASecurityError"));
    // Events and posted messages went out but did not log in; the log check below confirms it.
    EXPECT_TRUE(Reported("ownEvent=sent"));
    EXPECT_TRUE(Reported("postToTop=sent"));
    EXPECT_TRUE(Reported("topPage=login"));
    const std::string log = CloseAndReadLog();
    // Exactly one method line: only the top page's LoginResult reached the bridge, and no second
    // login followed.
    EXPECT_EQ(CountOf(log, "] method:"), 1u) << "only the top page's call reached the bridge:\n" << log;
    EXPECT_EQ(log.find("already login"), std::string::npos);
}

TEST_F(LauncherWindowInput, AnUnsignedGameLeavesTheWindowOpenUntilItIsClosed) {
    FakeGame game(theApp.GetClientPath());
    // The game is not signed and no key is trusted, so the login's game start fails and the window
    // stays open.
    ServePage("/entry", R"(window.external.JavascriptToCsharp("LoginResult", "true|t");
                          report("sent", 1);)");
    const int result = RunWindow([&] {
        if (!ReportSent("game%20start%20failed")) {
            return false;
        }
        EXPECT_TRUE(gtk_widget_get_visible(dialog.GetSafeHwnd()));
        // Quit ends the modal run; the step answering true also stops further polling.
        theApp.Quit();
        return true;
    });
    EXPECT_EQ(result, platform::IDCANCEL);
    // The test expects no vk/cwd under the client folder after the failed start.
    EXPECT_FALSE(std::filesystem::exists(theApp.GetClientPath() + "/vk/cwd"));
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("] LaunchGame Faild\n"), std::string::npos);
    EXPECT_EQ(log.find("Laucher Stop"), std::string::npos);
    EXPECT_NE(log.find("] wnd destory\n"), std::string::npos);
}

TEST_F(LauncherWindowInput, ThePictureDragsTheWindowItsCornersLetThePointerThroughAndEscapeKeepsItOpen) {
    ServePage("/entry", "");
    // The default seat's pointer, used to ask which of this process's windows lies under it.
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    int startX = 0;
    int startY = 0;
    const auto origin = [&](int* x, int* y) {
        gdk_window_get_origin(gtk_widget_get_window(dialog.GetSafeHwnd()), x, y);
    };
    const auto pointerWindow = [&] {
        // Returns the GDK window under the pointer, or null when that spot belongs to no window of
        // this process.
        return gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    };
    // One step at a time: the next runs once the events of the step before were handled.
    const std::vector<std::function<void()>> steps = {
        [&] { origin(&startX, &startY); MovePointer(startX + 2, startY + 2); },
        [&] { EXPECT_EQ(pointerWindow(), nullptr) << "a see-through corner is not the launcher's"; },
        [&] { MovePointer(startX + 300, startY + 450); },
        [&] { EXPECT_NE(pointerWindow(), nullptr); PressButton(true); },
        [&] { MovePointer(startX + 320, startY + 460); },
        [&] { MovePointer(startX + 350, startY + 480); },
        [&] { PressButton(false); },
        [&] {
            int x = 0;
            int y = 0;
            origin(&x, &y);
            // The drag moved the pointer 50 right and 30 down, from 300,450 to 350,480, and the
            // window must have moved by the same amount.
            EXPECT_EQ(x - startX, 50);
            EXPECT_EQ(y - startY, 30);
            // Esc and Enter are sent here; the final poll checks that the window is still visible.
            TapKey(XK_Escape);
            TapKey(XK_Return);
        },
    };
    // Made only once the window is mapped, because EventMark needs the toplevel's GdkWindow.
    std::unique_ptr<EventMark> mark;
    std::size_t next = 0;
    const int result = RunWindow([&] {
        if (!mark) {
            // Shown with its shape, which is set before the first show.
            if (!gtk_widget_get_mapped(dialog.GetSafeHwnd())) {
                return false;
            }
            mark = std::make_unique<EventMark>(dialog.GetSafeHwnd());
            // This first mark makes sure the events of the map are handled before the first step
            // runs.
            mark->Send();
            return false;
        }
        if (!mark->Arrived()) {
            return false;
        }
        if (next < steps.size()) {
            // After each step a new mark is sent, and the next step waits for it, so every event
            // the step caused is handled first.
            steps[next++]();
            mark->Send();
            return false;
        }
        EXPECT_TRUE(gtk_widget_get_visible(dialog.GetSafeHwnd())) << "Esc and Enter close nothing";
        // Drops the mark's signal handler and its reference to the window before the run ends.
        mark.reset();
        theApp.Quit();
        return true;
    });
    // Every step must have run before the window was quit.
    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(result, platform::IDCANCEL);
}
