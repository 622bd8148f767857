// The uninstall's confirmation as a real GTK box on the X server, answered from the
// keyboard or closed as a window manager closes it.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "PlayerInput.h"
#include "app/CWebApp.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstanceLock.h"
#include "platform/gtk/MessageBoxDialog.h"
#include "settings/ServerHostForTests.h"
#include "support/FixedProcessList.h"
#include "testkit/LoopbackServer.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempDir.h"

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

enum class Answer { Enter, Escape, Close };

// The box on screen: the first mapped message dialog.
GtkWindow* ShownBox() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* box = nullptr;
    for (GList* item = windows; item && !box; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
            box = GTK_WINDOW(item->data);
        }
    }
    g_list_free(windows);
    return box;
}

// Polled on the UI thread while the box runs: focuses the box through the X server, then
// answers it once it has the keyboard. Gives up after a generous deadline.
struct Answerer {
    Answer answer;
    std::chrono::steady_clock::time_point deadline;
    bool sent = false;
    bool timedOut = false;

    static gboolean Poll(gpointer data) {
        auto* self = static_cast<Answerer*>(data);
        GtkWindow* box = ShownBox();
        if (self->sent || !box) {
            return G_SOURCE_CONTINUE;
        }
        if (std::chrono::steady_clock::now() > self->deadline) {
            self->timedOut = true;
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NONE);
            return G_SOURCE_CONTINUE;
        }
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        const Window window = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(box)));
        if (self->answer == Answer::Close) {
            // What a window manager sends when the user closes the window.
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            self->sent = true;
            return G_SOURCE_CONTINUE;
        }
        if (!gtk_window_has_toplevel_focus(box)) {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XFlush(display);
            return G_SOURCE_CONTINUE;
        }
        TapKey(self->answer == Answer::Enter ? XK_Return : XK_Escape);
        self->sent = true;
        return G_SOURCE_CONTINUE;
    }
};

class UninstallBoxInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        platform::InstallGtkMessageBoxHandler();
        SetServerHostForTests(m_server.Start());
        theApp.SettleFolders(m_install.Path() + "/vk-pelisand");
        // A game another test program runs on this machine would refuse the uninstall.
        theApp.SetProcessList(&m_noGame);
        std::filesystem::create_directories(theApp.GetClientPath() + "/vk");
        std::ofstream(theApp.GetClientPath() + "/vk/vk.exe") << "game";
    }

    void TearDown() override {
        platform::SetMessageBoxHandler(nullptr);
        theApp.m_hMutex.reset();
    }

    // Runs the uninstall while the box is answered from outside.
    void UninstallAnswering(Answer answer) {
        Answerer answerer{answer, std::chrono::steady_clock::now() + std::chrono::seconds(60)};
        const guint source = g_timeout_add(50, &Answerer::Poll, &answerer);
        theApp.UnInstall();
        g_source_remove(source);
        EXPECT_TRUE(answerer.sent) << "the box was never answered";
        EXPECT_FALSE(answerer.timedOut);
    }

    TempDir m_install;
    LoopbackServer m_server;
    const FixedProcessList m_noGame{true, {}};
};

}  // namespace

TEST_F(UninstallBoxInput, TheBoxAnswersYesByDefaultAndNoWhenEscapedOrClosed) {
    EXPECT_TRUE(std::filesystem::exists(theApp.GetClientPath()));
    struct Case {
        const char* name;
        Answer answer;
        int result;
    };
    for (const Case& c : {Case{"Enter", Answer::Enter, platform::IDYES},
                          Case{"Escape", Answer::Escape, platform::IDNO},
                          Case{"close", Answer::Close, platform::IDNO}}) {
        Answerer answerer{c.answer, std::chrono::steady_clock::now() + std::chrono::seconds(60)};
        const guint source = g_timeout_add(50, &Answerer::Poll, &answerer);
        const int result =
            platform::MessageBox("确定要卸载吗?", "Velkar", platform::MB_YESNO | platform::MB_ICONQUESTION);
        g_source_remove(source);
        EXPECT_TRUE(answerer.sent) << c.name;
        EXPECT_FALSE(answerer.timedOut) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST_F(UninstallBoxInput, EnterOnTheConfirmationUninstalls) {
    UninstallAnswering(Answer::Enter);
    EXPECT_FALSE(std::filesystem::exists(theApp.GetClientPath()));
}

TEST_F(UninstallBoxInput, EscapeOnTheConfirmationKeepsTheGame) {
    UninstallAnswering(Answer::Escape);
    EXPECT_TRUE(std::filesystem::exists(theApp.GetClientPath() + "/vk/vk.exe"));
}
