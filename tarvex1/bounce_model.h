// The bouncing square's motion model: its state, the world that follows the client area,
// one step of motion and the drawing of one frame. Free of the window system.
#pragma once

#include <cstdint>

struct BounceState {
    float squareX;           // world x of the square's lower-left corner
    float squareY;           // world y of the square's lower-left corner
    std::int32_t squareSize; // side length in world units; never changes
    float stepX;             // +1 or -1: added to squareX per step
    float stepY;             // +1 or -1: added to squareY per step
    float worldWidth;        // world x of the visible area's right edge
    float worldHeight;       // world y of the visible area's top edge
};

constexpr BounceState kInitialBounceState = {100.0f, 150.0f, 50, 1.0f, 1.0f, 0.0f, 0.0f};

// The program's one model, touched only on the GUI thread.
extern BounceState bounceState;

// Fits the world, the viewport and the projection to a client area of width x height pixels.
void ResizeWorld(int width, int height);

// Moves the square one step, turning it at the edges of the world.
void AdvanceSquare();

// Draws one frame: a blue background and the red square. The caller swaps the buffers.
void DrawSquare();
