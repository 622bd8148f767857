/*
 * Tests which key presses the browser key filter swallows: single presses on a fresh filter,
 * presses while another key is held, and what Reset does to held keys.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/BrowserKeyFilter.h"

namespace {

constexpr unsigned kF5 = 0xffc2;
constexpr unsigned kControlL = 0xffe3;
constexpr unsigned kLeft = 0xff51;
constexpr unsigned kEscape = 0xff1b;
constexpr unsigned kReturn = 0xff0d;

}  // namespace

TEST(BrowserKeyFilter, SingleKeyPresses) {
    struct Case {
        unsigned keyval;
        bool ctrl;
        bool swallowed;
    };
    // F5 is swallowed with or without Ctrl. Ctrl with o, O, p, n or N is swallowed. The same
    // letters without Ctrl pass, as do Ctrl with c or f and Control itself.
    const std::vector<Case> cases = {
        {kF5, false, true},   {kF5, true, true},    {'o', true, true},   {'O', true, true},
        {'p', true, true},    {'n', true, true},    {'N', true, true},   {'o', false, false},
        {'p', false, false},  {'n', false, false},  {'c', true, false},  {'f', true, false},
        {'a', false, false},  {kLeft, false, false}, {kEscape, false, false},
        {kReturn, false, false}, {kControlL, true, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh filter, so no key held from an earlier case changes its result.
        BrowserKeyFilter filter;
        EXPECT_EQ(filter.OnKeyPress(c.keyval, c.ctrl), c.swallowed)
            << std::hex << c.keyval << " ctrl " << c.ctrl;
    }
}

TEST(BrowserKeyFilter, AnyKeyWhileF5IsHeldIsSwallowedUntilItsRelease) {
    BrowserKeyFilter filter;
    EXPECT_TRUE(filter.OnKeyPress(kF5, false));
    EXPECT_TRUE(filter.OnKeyPress('a', false));
    EXPECT_TRUE(filter.OnKeyPress(kLeft, false));
    // Only the release of the held key ends the swallowing.
    filter.OnKeyRelease(kF5);
    EXPECT_FALSE(filter.OnKeyPress('a', false));
}

TEST(BrowserKeyFilter, CtrlWithAnyKeyWhileOIsHeldIsSwallowed) {
    BrowserKeyFilter filter;
    EXPECT_FALSE(filter.OnKeyPress('o', false));
    // Control alone passed in the table above, but here it is swallowed because 'o' is held.
    EXPECT_TRUE(filter.OnKeyPress(kControlL, true));
    EXPECT_TRUE(filter.OnKeyPress('c', true));
    // The release comes as 'O' after a press of 'o', and it still ends the hold.
    filter.OnKeyRelease('O');
    EXPECT_FALSE(filter.OnKeyPress('c', true));
}

TEST(BrowserKeyFilter, LosingFocusForgetsHeldKeys) {
    BrowserKeyFilter filter;
    EXPECT_TRUE(filter.OnKeyPress(kF5, false));
    // Reset stands for losing focus here, and it drops the held F5.
    filter.Reset();
    EXPECT_FALSE(filter.OnKeyPress('a', false));
}
