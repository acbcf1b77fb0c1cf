// What the viewer shows and how a frame of it is drawn: the view state, the two ways it changes,
// the fixed OpenGL state, the projection and the frame. Free of the window system.
#pragma once

#include <cstdint>

enum class PartKind : std::int32_t { Cylinder = 0, Arm1 = 1, Arm2 = 2 };

// Angles in whole degrees, each a multiple of 5 within -355..355.
struct ViewState {
    float xAngle; // about the screen's horizontal axis
    float yAngle; // about the part's own vertical axis
    PartKind part;
};

// The platform's virtual-key codes of the arrow keys.
constexpr std::uint32_t kKeyLeft = 0x25;
constexpr std::uint32_t kKeyUp = 0x26;
constexpr std::uint32_t kKeyRight = 0x27;
constexpr std::uint32_t kKeyDown = 0x28;

// Turns the view 5 degrees for an arrow key; any other key leaves it as it is.
void ApplyKey(ViewState& view, std::uint32_t keyCode);

// Shows `kind` from the front, whichever part was shown before.
void SelectPart(ViewState& view, PartKind kind);

// The state every frame relies on: depth test, outlines in grey on white.
void InitGlState();

// Fits the viewport and the projection to a client area of width x height pixels.
void ResizeView(int width, int height);

// Clears and draws the selected part turned by the view's angles. The caller swaps the buffers.
void RenderFrame(const ViewState& view);
