#pragma once
// The key panels of a map frame: four sides, each a shown flag and a row of buttons. Only the top
// panel is drawn; its first button toggles the frame's drawing mode.

#include <array>
#include <cstdint>
#include <vector>

namespace drawmap {

enum class KeySide : uint8_t { Top = 0, Right = 1, Bottom = 2, Left = 3 };

struct KeyButton
{
    bool visible = false;
    bool pressed = false;
    bool hover = false;
};

struct KeyPanel
{
    bool shown = false;
    std::vector<KeyButton> buttons;
};

struct KeyPanels
{
    std::array<KeyPanel, 4> sides;

    KeyPanel& top() { return sides[0]; }
    const KeyPanel& top() const { return sides[0]; }
    // What a freshly loaded map gets: one (hidden) button on the top panel, the others empty.
    void resetForLoad();
};

// Button pitch of the top panel, in pixels, and its height.
constexpr int KeyButtonPitch = 50;
constexpr int KeyPanelHeight = 40;
constexpr int KeyPanelInset = 5;

} // namespace drawmap
