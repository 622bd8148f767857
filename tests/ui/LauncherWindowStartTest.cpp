// The main window's first show on a real X server: its outline and its icon.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <functional>

#include "app/CWebApp.h"
#include "app/window/CWebCDlg.h"
#include "app/window/CWebDlg.h"
#include "settings/ServerHostForTests.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TempDir.h"

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace {

struct ShapeRecord {
    int rectangles = 0;
    bool cornersOut = false;
    bool pictureIn = false;
};

bool Contains(const XRectangle* rects, int count, int x, int y) {
    for (int i = 0; i < count; ++i) {
        if (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
            y < rects[i].y + rects[i].height) {
            return true;
        }
    }
    return false;
}

// The window's outline as the X server holds it; an unshaped window answers its whole
// rectangle.
ShapeRecord ServerShape(GtkWidget* widget) {
    ShapeRecord record;
    GdkWindow* window = gtk_widget_get_window(widget);
    int count = 0;
    int ordering = 0;
    XRectangle* rects = XShapeGetRectangles(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window),
                                            ShapeBounding, &count, &ordering);
    record.rectangles = count;
    record.cornersOut = !Contains(rects, count, 0, 0) && !Contains(rects, count, 1279, 724);
    record.pictureIn = Contains(rects, count, 640, 300);
    if (rects) {
        XFree(rects);
    }
    return record;
}

bool HasIcon(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) {
        return false;
    }
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, GDK_WINDOW_XID(window),
                                         XInternAtom(display, "_NET_WM_ICON", False), 0, 2,
                                         False, XA_CARDINAL, &type, &format, &count, &after,
                                         &data) == Success;
    // The first icon's width and height, then its pixels.
    const bool icon = read && data && format == 32 && count == 2 &&
                      reinterpret_cast<unsigned long*>(data)[0] > 0;
    if (data) {
        XFree(data);
    }
    return icon;
}

// Runs the window modally until `done`, asked on the UI thread every 50 ms, answers true,
// or for 30 s at most: what the window did is then the test's to check.
int RunWindowUntil(CWebDlg& dialog, const std::function<bool()>& done) {
    struct Poll {
        const std::function<bool()>* done;
        std::chrono::steady_clock::time_point deadline;
    } poll{&done, std::chrono::steady_clock::now() + std::chrono::seconds(30)};
    const guint source = g_timeout_add(50, +[](gpointer data) -> gboolean {
        auto* p = static_cast<Poll*>(data);
        if ((*p->done)() || std::chrono::steady_clock::now() > p->deadline) {
            theApp.Quit();
        }
        return G_SOURCE_CONTINUE;
    }, &poll);
    const int result = dialog.DoModal();
    g_source_remove(source);
    return result;
}

}  // namespace

// The picture is decoded off the UI thread and the icon set only after the first frame:
// the window must still take the picture's outline and get its icon.
TEST(LauncherWindowStart, TheWindowTakesThePicturesOutlineAndTheIcon) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    // The worker meets a server without a configuration: it reports the failure and ends.
    LoopbackServer server;
    SetServerHostForTests(server.Start());
    TempDir install;
    theApp.SettleFolders(install.Path());

    CWebDlg dialog(theApp);
    theApp.m_pMainWnd = &dialog;
    ShapeRecord shape;
    bool icon = false;
    EXPECT_EQ(RunWindowUntil(dialog,
                             [&] {
                                 shape = ServerShape(dialog.GetSafeHwnd());
                                 icon = HasIcon(dialog.GetSafeHwnd());
                                 return icon && shape.rectangles > 1;
                             }),
              platform::IDCANCEL);
    theApp.m_pMainWnd = nullptr;

    EXPECT_GT(shape.rectangles, 1) << "the window kept its whole rectangle";
    EXPECT_TRUE(shape.cornersOut) << "the picture's see-through corners";
    EXPECT_TRUE(shape.pictureIn) << "the picture itself";
    EXPECT_TRUE(icon) << "no icon on the window";
}

// WebKit's start holds the UI thread longer than everything else the window shows: the
// window's first frame comes before it, and the browser then takes the keyboard focus.
// The icon, made in every size the window manager may ask for, waits for WebKit's start.
TEST(LauncherWindowStart, TheFirstFrameComesBeforeTheBrowserWhichThenHasTheFocusAndTheIconComesAfterIt) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    LoopbackServer server;
    SetServerHostForTests(server.Start());
    TempDir install;
    theApp.SettleFolders(install.Path());

    CWebDlg dialog{theApp};
    theApp.m_pMainWnd = &dialog;
    struct Watch {
        CWebDlg* dialog;
        bool drawn = false;
        bool browserAtFirstFrame = false;
        bool browserFocused = false;
        bool iconSet = false;
        bool browserAtIcon = false;
    } watch{&dialog};
    // The window exists once the run starts; its first frame has not been drawn then.
    g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        g_signal_connect(w->dialog->GetSafeHwnd(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Watch* self) {
                             if (!self->drawn) {
                                 self->drawn = true;
                                 self->browserAtFirstFrame = self->dialog->m_pWebCDlg->m_browser.GetWidget() != nullptr;
                             }
                             return FALSE;
                         }),
                         w);
        g_signal_connect(w->dialog->GetSafeHwnd(), "notify::icon",
                         G_CALLBACK(+[](GObject*, GParamSpec*, Watch* self) {
                             if (!self->iconSet) {
                                 self->iconSet = true;
                                 self->browserAtIcon = self->dialog->m_pWebCDlg->m_browser.GetWidget() != nullptr;
                             }
                         }),
                         w);
        return G_SOURCE_REMOVE;
    }, &watch, nullptr);
    EXPECT_EQ(RunWindowUntil(dialog,
                             [&] {
                                 GtkWidget* browser = dialog.m_pWebCDlg->m_browser.GetWidget();
                                 watch.browserFocused = browser && gtk_widget_is_focus(browser);
                                 return watch.browserFocused && watch.iconSet;
                             }),
              platform::IDCANCEL);
    theApp.m_pMainWnd = nullptr;

    EXPECT_TRUE(watch.drawn) << "the window was never drawn";
    EXPECT_FALSE(watch.browserAtFirstFrame) << "the first frame waited for WebKit's start";
    EXPECT_TRUE(watch.browserFocused) << "the browser never came, or came without the focus";
    EXPECT_TRUE(watch.iconSet) << "no icon on the window";
    EXPECT_TRUE(watch.browserAtIcon) << "the icon held up WebKit's start";
}
