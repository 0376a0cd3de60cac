#pragma once
// The primitive meshes every renderer draws with, in object space: a unit box, a sphere of
// diameter 1, a capsule and a cylinder 2 high and 1 across, a 10 x 10 plane facing +Y and a
// unit quad facing -Z. Every triangle is wound clockwise seen from outside (the side its
// normal points to), which is how they appear on screen under the left-handed projection.

#include <cstdint>
#include <vector>

#include "app/desktop/gl_util.h"

namespace sd::desktop {

enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane, Quad, Count };

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

// `coarse` gives the same shape with fewer facets, for distant objects and the shadow map.
MeshData MakePrimitive(Primitive primitive, bool coarse = false);

}  // namespace sd::desktop
