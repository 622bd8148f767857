// Where the web page layer's parts stand, in pixels of the 1280x725 picture it lies over.
#pragma once

namespace layer_layout {

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 725;

struct Rect {
    int x, y, width, height;
};

inline constexpr Rect kBrowser = {800, 65, 400, 576};

// The image buttons along the top.
inline constexpr int kButtonTop = 22;
inline constexpr Rect kGamePageButton = {800, kButtonTop, 100, 100};
inline constexpr Rect kFaqButton = {900, kButtonTop, 100, 100};
inline constexpr Rect kHomePageButton = {1000, kButtonTop, 100, 100};
inline constexpr Rect kMinimizeButton = {1150, kButtonTop, 33, 32};
inline constexpr Rect kCloseButton = {1200, kButtonTop, 33, 32};

}  // namespace layer_layout
