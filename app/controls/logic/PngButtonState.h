// What an image button shows, from its three flags: disabled over pressed over hover
// over normal. Each event returns whether the button must repaint.
#pragma once

enum class PngButtonImage { Normal, Pressed, Hover, Disabled };

class PngButtonState {
public:
    // Left button down on the button: pressed, no longer hovering.
    bool OnButtonDown();
    // Left button up, wherever the pointer is; the owner runs the click action.
    bool OnButtonUp();
    // Hovers only when neither pressed nor hovering already.
    bool OnMouseMove();
    bool OnMouseLeave();
    bool OnEnable(bool enabled);

    PngButtonImage Image() const;

private:
    bool m_bHover = false;
    bool m_bPressed = false;
    bool m_bDisabled = false;
};
