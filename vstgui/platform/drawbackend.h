// What the drawing back ends (GDI+, Cairo, headless) share
// with the portable drawing code, so that every back end starts and
// clips its contexts alike. Included only by the toolkit's own sources.
// Portable; GUI thread.
#pragma once

#include <cstdint>

#include "vstgui/cdrawcontext.h"

namespace VSTGUI {

// The clip a context starts with and falls back to: the frame's bounds,
// or a fixed area for a context without a frame.
CRectangle defaultClip(CFrame* frame);

// Pen, fill, text and smoothing of a new context; each back end applies
// it once its own drawing objects exist, so the setters reach them.
void setStartState(CDrawContext& context);

// The device clip of an offscreen surface: its whole image, whatever the
// signs of the size.
CRectangle offscreenClip(int32_t width, int32_t height);

// Inside the square from 2 pixels before to less than 2 pixels after the
// start on both axes: the pointer has not moved far enough to count.
bool nearStart(const CPosition& start, const CPosition& now);

}  // namespace VSTGUI
