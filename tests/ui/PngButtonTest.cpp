/*
 * Drives a CPngButton in a real undecorated window with fake X input. The tests check which image
 * it shows on hover, press, release, drag-out, the right button and disabling, and how many clicks
 * its handler counts. Every wait pumps GTK's pending events on this thread. Settle sends an
 * EventMark, then waits for its arrival, so all earlier input has been handled first. A second
 * fixture creates buttons in a GtkFixed that is never shown, and paints their state images onto a
 * PixelSurface by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "EventMark.h"
#include "PixelSurface.h"
#include "PlayerInput.h"
#include "app/controls/CPngButton.h"
#include "testkit/WaitUntil.h"

namespace {

// A real window on the X server with one 100x100 game page button at (20, 20); the
// pointer is driven through XTest, so grabs and crossings are the server's own. Suites
// named "...Input" hold the X server's pointer and keyboard and run one at a time.
class PngButtonInput : public ::testing::Test {
protected:
    // The window sits at (0, 0) without decorations. Waiting for the button's first draw means it
    // is mapped before any input arrives. Parking the pointer at (250, 180), outside the button's
    // square from (20, 20) to (120, 120), makes each test start from the Normal image.
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 300, 200);
        gtk_window_move(GTK_WINDOW(m_window), 0, 0);
        m_fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
        m_button.SetClickHandler([this] { ++m_clicks; });
        GtkWidget* button = m_button.Create(20, 20, 100, 100, m_fixed, 103, 144, 146, 146, 144);
        ASSERT_TRUE(button);
        g_signal_connect_swapped(button, "draw", G_CALLBACK(+[](bool* drawn) { *drawn = true; }),
                                 &m_drawn);
        gtk_widget_show_all(m_window);
        ASSERT_TRUE(WaitFor([this] { return m_drawn; }));
        // The mark is created only once the window is shown and drawn, and it is reset in TearDown
        // before the window is destroyed.
        m_mark = std::make_unique<EventMark>(m_window);
        MovePointer(250, 180);
        Settle();
    }

    void TearDown() override {
        m_mark.reset();
        if (m_window) {
            gtk_widget_destroy(m_window);
        }
    }

    // Before each check, every pending GTK event is handled so the button's handlers run on this
    // thread. The result is WaitUntil's own, given up after 30 seconds.
    static bool WaitFor(const std::function<bool()>& done) {
        return WaitUntil(
            [&] {
                while (gtk_events_pending()) {
                    gtk_main_iteration_do(FALSE);
                }
                return done();
            },
            std::chrono::seconds(30));
    }

    // Waits until the events of all input sent so far have been handled.
    void Settle() {
        m_mark->Send();
        ASSERT_TRUE(WaitFor([this] { return m_mark->Arrived(); }));
    }

    // Window coordinates to the screen's.
    void MovePointer(int x, int y) {
        // The window's screen position is read on every call because the window manager may place
        // it away from the (0, 0) that was asked for.
        int originX = 0;
        int originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(m_window), &originX, &originY);
        ::MovePointer(originX + x, originY + y);
    }

    void HoverOverButton() {
        // Window point (60, 30) is (40, 10) inside the button, within the 78 by 28 image drawn at
        // its top-left corner.
        MovePointer(60, 30);
        ASSERT_TRUE(Shows(PngButtonImage::Hover));
    }

    void Button(bool down) { PressButton(down); }

    bool Shows(PngButtonImage image) {
        return WaitFor([&] { return m_button.GetImage() == image; });
    }

    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;
    CPngButton m_button;
    std::unique_ptr<EventMark> m_mark;
    bool m_drawn = false;
    int m_clicks = 0;
};

// Paints the button's current state image onto a fresh surface the size of the button, so one
// pixel can be compared with the same pixel of the PNG itself.
Pixel DrawnAt(const CPngButton& button, int x, int y) {
    PixelSurface surface(100, 100);
    button.DrawStateImage(surface.Context());
    return surface.At(x, y);
}

}  // namespace

TEST_F(PngButtonInput, HoverPressAndReleaseShowTheirImages) {
    const PngImage hover = LoadPngFromResource(146);
    const PngImage normal = LoadPngFromResource(144);
    // Point (39, 14) lies inside the 78 by 28 image, where the drawn-size test finds it opaque.
    EXPECT_EQ(DrawnAt(m_button, 39, 14), PixelSurface::Read(normal.get(), 39, 14));

    HoverOverButton();
    EXPECT_EQ(DrawnAt(m_button, 39, 14), PixelSurface::Read(hover.get(), 39, 14));
    Button(true);
    ASSERT_TRUE(Shows(PngButtonImage::Pressed));
    // (70, 35) is still over the button. Settle makes sure the motion was handled before the image
    // is checked.
    MovePointer(70, 35);
    Settle();
    EXPECT_EQ(m_button.GetImage(), PngButtonImage::Pressed);

    Button(false);
    // The click is counted on release. The image is Normal even though the pointer is still over
    // the button, until the next motion brings Hover back.
    ASSERT_TRUE(WaitFor([this] { return m_clicks == 1; }));
    EXPECT_EQ(m_button.GetImage(), PngButtonImage::Normal);
    MovePointer(72, 36);
    EXPECT_TRUE(Shows(PngButtonImage::Hover));
    MovePointer(250, 180);
    EXPECT_TRUE(Shows(PngButtonImage::Normal));
}

TEST_F(PngButtonInput, AReleaseOutsideTheButtonStillClicks) {
    HoverOverButton();
    Button(true);
    ASSERT_TRUE(Shows(PngButtonImage::Pressed));
    // The press gave the button X's implicit pointer grab, so the release outside it still goes to
    // the button.
    MovePointer(250, 180);
    Settle();
    Button(false);
    ASSERT_TRUE(WaitFor([this] { return m_clicks == 1; }));
    EXPECT_EQ(m_button.GetImage(), PngButtonImage::Normal);
}

TEST_F(PngButtonInput, ADoubleClickRunsTheActionTwice) {
    HoverOverButton();
    // All four events are sent without waiting, so GDK may also report a double-press event. The
    // Settle after two clicks shows that this event adds no third click.
    Button(true);
    Button(false);
    Button(true);
    Button(false);
    ASSERT_TRUE(WaitFor([this] { return m_clicks == 2; }));
    Settle();
    EXPECT_EQ(m_clicks, 2);
}

TEST_F(PngButtonInput, OtherMouseButtonsDoNothing) {
    HoverOverButton();
    PressButton(true, 3);
    PressButton(false, 3);
    Settle();
    EXPECT_EQ(m_clicks, 0);
    EXPECT_EQ(m_button.GetImage(), PngButtonImage::Hover);
}

TEST_F(PngButtonInput, ADisabledButtonShowsItsDisabledImageAndTakesNoClick) {
    HoverOverButton();
    // Disabling changes the image at once, without any events, so it is checked without waiting.
    gtk_widget_set_sensitive(m_button.GetWidget(), FALSE);
    EXPECT_EQ(m_button.GetImage(), PngButtonImage::Disabled);
    Button(true);
    Button(false);
    Settle();
    EXPECT_EQ(m_clicks, 0);

    gtk_widget_set_sensitive(m_button.GetWidget(), TRUE);
    // Only "not Disabled" is required after re-enabling; which image comes back is not pinned
    // down.
    EXPECT_NE(m_button.GetImage(), PngButtonImage::Disabled);
}

TEST_F(PngButtonInput, AnActionThatClosesTheWindowLeavesTheButtonWithoutWidget) {
    // The handler sets m_window to nullptr so TearDown does not destroy the window a second time.
    m_button.SetClickHandler([this] {
        gtk_widget_destroy(m_window);
        m_window = nullptr;
    });
    HoverOverButton();
    Button(true);
    ASSERT_TRUE(Shows(PngButtonImage::Pressed));
    Button(false);
    ASSERT_TRUE(WaitFor([this] { return m_window == nullptr; }));
    // The button must drop its widget pointer when the window destroying the widget happens inside
    // its own click.
    EXPECT_EQ(m_button.GetWidget(), nullptr);
}

// Buttons in a GtkFixed of no window: drawn by hand, never shown.
class PngButton : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        // No window holds the fixed container, so the test sinks and owns its reference, and
        // TearDown's unref frees it.
        m_fixed = GTK_WIDGET(g_object_ref_sink(gtk_fixed_new()));
    }
    void TearDown() override { g_object_unref(m_fixed); }

    GtkWidget* m_fixed = nullptr;
};

TEST_F(PngButton, NeedsAFixedContainerAsParent) {
    CPngButton orphan;
    // Both a null parent and a parent that is not a GtkFixed give nothing from Create.
    EXPECT_EQ(orphan.Create(0, 0, 33, 32, nullptr, 101, 133, 151, 151, 133), nullptr);
    EXPECT_EQ(orphan.GetWidget(), nullptr);

    GtkWidget* box = GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)));
    CPngButton misplaced;
    EXPECT_EQ(misplaced.Create(0, 0, 33, 32, box, 101, 133, 151, 151, 133), nullptr);
    g_object_unref(box);
}

TEST_F(PngButton, AMissingImageDrawsNothingInItsState) {
    CPngButton button;
    // With 999 among the image numbers, the enabled state draws nothing at (16, 16). After
    // disabling, an image covers that point fully.
    ASSERT_TRUE(button.Create(0, 0, 33, 32, m_fixed, 101, 999, 151, 151, 133));
    PixelSurface surface(33, 32);
    button.DrawStateImage(surface.Context());
    EXPECT_EQ(surface.At(16, 16).a, 0);
    gtk_widget_set_sensitive(button.GetWidget(), FALSE);
    button.DrawStateImage(surface.Context());
    // The surface is not cleared between the two draws, so this 255 comes from the second one.
    EXPECT_EQ(surface.At(16, 16).a, 255);
}

TEST_F(PngButton, TheImageFillsOnlyItsOwnSizeInTheTopLeftCorner) {
    CPngButton button;
    ASSERT_TRUE(button.Create(0, 0, 100, 100, m_fixed, 103, 144, 146, 146, 144));
    PixelSurface surface(100, 100);
    button.DrawStateImage(surface.Context());
    EXPECT_EQ(surface.At(39, 14).a, 255);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Every point right of x 77 or below y 27 stays transparent, so the image is not
            // scaled to the button. ASSERT_EQ ends the test at the first failing pixel instead of
            // reporting thousands.
            if (x >= 78 || y >= 28) {
                ASSERT_EQ(surface.At(x, y).a, 0) << x << "," << y;
            }
        }
    }
}
