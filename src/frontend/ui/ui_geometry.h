// The triangles an Image is drawn with: simple, nine-sliced and filled (horizontal, vertical, radial), in the
// plane of its rectangle. Pure geometry, so it is checked without a GL context.
#pragma once

#include <array>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

namespace nb::fe {

// A corner of a drawn triangle: a point in the rectangle's plane and its texture coordinates (v = 0 at the
// bottom).
struct UiVertex {
    Vector2 position;
    Vector2 uv;
};

// Two triangles covering `rect`, with the whole texture.
void AddQuad(std::vector<UiVertex>& out, Rect rect, Rect uv = Rect{0, 0, 1, 1});
// Nine quads: corners keep their size (`border` in the rectangle's units: left, bottom, right, top, shrunk
// evenly when the rectangle is too small for them), edges stretch one way, the middle both. `uvBorder` is the
// same borders as shares of the texture.
void AddSliced(std::vector<UiVertex>& out, Rect rect, const float border[4], const float uvBorder[4]);
// The part `amount` (0..1) of the rectangle a Filled image shows. Horizontal: origin 0 grows from the left, 1
// from the right; Vertical: 0 from the bottom, 1 from the top. Radial fills sweep clockwise from their origin
// (Radial360: 0 bottom, 1 right, 2 top, 3 left; Radial90 pivots on a corner: 0 lower-left, 1 upper-left,
// 2 upper-right, 3 lower-right; Radial180 on an edge's middle: 0 bottom, 1 left, 2 top, 3 right).
void AddFilled(std::vector<UiVertex>& out, Rect rect, FillMethod method, int origin, float amount);

// Splits a rectangle by a convex quad (corners in either winding): `inside` gets the triangles of their
// common part, `outside` those of the rest of the rectangle. Both carry texture coordinates across the whole
// rectangle, as AddQuad's. A mask laid over part of the screen needs its texture only inside its quad.
void SplitByQuad(Rect rect, const std::array<Vector2, 4>& quad, std::vector<UiVertex>& inside,
                 std::vector<UiVertex>& outside);

}  // namespace nb::fe
