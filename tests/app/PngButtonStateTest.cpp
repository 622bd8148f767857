#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/logic/PngButtonState.h"

namespace {

enum Event { Move, Leave, Down, Up, Disable, Enable };

bool Apply(PngButtonState& state, Event event) {
    switch (event) {
        case Move: return state.OnMouseMove();
        case Leave: return state.OnMouseLeave();
        case Down: return state.OnButtonDown();
        case Up: return state.OnButtonUp();
        case Disable: return state.OnEnable(false);
        case Enable: return state.OnEnable(true);
    }
    return false;
}

struct Case {
    std::string name;
    std::vector<Event> events;
    PngButtonImage shown;
};

}  // namespace

TEST(PngButtonState, ShowsTheImageThatItsFlagsGive) {
    const std::vector<Case> cases = {
        {"untouched", {}, PngButtonImage::Normal},
        {"pointer over it", {Move}, PngButtonImage::Hover},
        {"pointer gone again", {Move, Leave}, PngButtonImage::Normal},
        {"pressed while hovering", {Move, Down}, PngButtonImage::Pressed},
        {"pressed and moved", {Move, Down, Move}, PngButtonImage::Pressed},
        {"released", {Move, Down, Up}, PngButtonImage::Normal},
        {"moved after the release", {Move, Down, Up, Move}, PngButtonImage::Hover},
        {"left while pressed", {Move, Down, Leave}, PngButtonImage::Pressed},
        {"disabled while hovering", {Move, Disable}, PngButtonImage::Disabled},
        {"disabled while pressed", {Down, Disable}, PngButtonImage::Disabled},
        {"enabled again while pressed", {Down, Disable, Enable}, PngButtonImage::Pressed},
        {"enabled again after leaving", {Move, Disable, Leave, Enable}, PngButtonImage::Normal},
        {"enabled without being disabled", {Move, Enable}, PngButtonImage::Hover},
    };
    for (const Case& c : cases) {
        PngButtonState state;
        for (Event event : c.events) {
            Apply(state, event);
        }
        EXPECT_EQ(state.Image(), c.shown) << c.name;
    }
}

TEST(PngButtonState, RepaintsOnAMoveOnlyWhenTheMoveStartsTheHover) {
    PngButtonState state;
    EXPECT_TRUE(state.OnMouseMove());
    EXPECT_FALSE(state.OnMouseMove());
    state.OnButtonDown();
    EXPECT_FALSE(state.OnMouseMove());
    state.OnButtonUp();
    EXPECT_TRUE(state.OnMouseMove());
}
