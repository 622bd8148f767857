/*
 * Keeps three flags per image button, updated by mouse and enable events. Image reads the flags in
 * priority order.
 */
#include "app/controls/logic/PngButtonState.h"

bool PngButtonState::OnButtonDown() {
    m_bPressed = true;
    m_bHover = false;
    return true;
}

bool PngButtonState::OnButtonUp() {
    // Hover comes back only with the next move, so a release shows the normal image.
    m_bPressed = false;
    return true;
}

bool PngButtonState::OnMouseMove() {
    // Returning false for repeated moves avoids a repaint per move, and a move while pressed never
    // sets hover.
    if (m_bPressed || m_bHover) {
        return false;
    }
    m_bHover = true;
    return true;
}

// Clears hover even while pressed, where Image still shows Pressed.
bool PngButtonState::OnMouseLeave() {
    m_bHover = false;
    return true;
}

bool PngButtonState::OnEnable(bool enabled) {
    m_bDisabled = !enabled;
    return true;
}

PngButtonImage PngButtonState::Image() const {
    if (m_bDisabled) {
        return PngButtonImage::Disabled;
    }
    if (m_bPressed) {
        return PngButtonImage::Pressed;
    }
    if (m_bHover) {
        return PngButtonImage::Hover;
    }
    return PngButtonImage::Normal;
}
