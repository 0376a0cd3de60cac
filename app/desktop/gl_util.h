#pragma once
// Small OpenGL helpers of the desktop renderer: shader programs written once for OpenGL 3.3
// core and OpenGL ES 3.0 (the version line is prepended here), and meshes in vertex arrays.

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace sd::desktop {

// "#version 330 core" on the desktop; an ES build would use "#version 300 es" with precision
// statements. Shader bodies use only what both have.
const char* GlslHeader();

// A linked program; 0 (logged) when a stage fails to compile or the program fails to link.
GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment);

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

// Indexed triangles in a vertex array object.
struct Mesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  void Upload(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);
  void Draw() const;
  void Release();
};

}  // namespace sd::desktop
