// ---------------------------------------------------------------------------
// Velmora :: Types :: WindowSizes
//
// The window's size in window coordinates (what the mouse reports: from the
// top-left corner, y down) and its framebuffer's size in pixels. They differ
// on a high-density display, where a window unit covers several pixels.
// All zero while there is no window.
// ---------------------------------------------------------------------------
#pragma once

namespace velmora::types {

struct WindowSizes {
    int windowWidth = 0;
    int windowHeight = 0;
    int framebufferWidth = 0;
    int framebufferHeight = 0;

    // Nothing can be drawn or pointed at in a window without area (a
    // minimised one on some systems, or none at all).
    bool hasArea() const
    {
        return windowWidth > 0 && windowHeight > 0 && framebufferWidth > 0 && framebufferHeight > 0;
    }
};

} // namespace velmora::types
