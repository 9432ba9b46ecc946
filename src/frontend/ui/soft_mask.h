// Where a soft mask's sprite lies on screen: the map from a framebuffer pixel to the mask's texture
// coordinates, for a mask laid on its own rectangle or on a plane in the world seen through a camera.
#pragma once

#include <array>
#include <optional>

#include "platform/math.h"

namespace nb::fe {

// A 3×3 projective map, column-major as GL reads a mat3.
using Mat3 = std::array<float, 9>;

// The map that sends the quad's corners (pixels: the images of texture corners (0,0), (1,0), (1,1), (0,1)) to
// those texture coordinates, as homogeneous coordinates (divide by the third). nullopt when the quad is
// degenerate. Its third coordinate is positive inside the quad.
std::optional<Mat3> PixelToMaskMap(const std::array<Vector2, 4>& corners);
// Applies a map to a pixel (for tests and tools): the texture coordinates, or nullopt where it is undefined.
std::optional<Vector2> ApplyMap(const Mat3& map, Vector2 pixel);

}  // namespace nb::fe
