/*
 * Builds shader programs and keeps simple indexed meshes in GL buffers. BuildProgram sends both
 * bodies through Compile, ties attribute names to fixed slots, links, and yields 0 after logging
 * when a step fails. Mesh::Upload describes its vertices in slots 0 to 2 of that same numbering,
 * which is what lets a mesh be drawn with a program it knows nothing about. A GL context must be
 * current for everything here except GlslHeader.
 */
#include "app/desktop/gl_util.h"

#include <cstddef>

#include "platform/core/log.h"

namespace sd::desktop {

const char* GlslHeader() {
  return "#version 330 core\n";
}

namespace {

// Joins header and body into one string because GLSL wants the version line ahead of any other
// code. On failure the shader object is deleted here, so the caller has nothing to free when it
// gets 0.
GLuint Compile(const char* name, GLenum stage, const std::string& body) {
  const std::string source = std::string(GlslHeader()) + body;
  const char* text = source.c_str();
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error("desktop: the {} {} shader does not compile: {}", name,
               stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint BuildProgram(const char* name, const std::string& vertex, const std::string& fragment) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex);
  // Compiled even if the vertex stage failed, so one run logs the errors of both stages.
  GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragment);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Fixed attribute slots, so every mesh's vertex array fits every program.
  glBindAttribLocation(program, 0, "aPosition");
  glBindAttribLocation(program, 1, "aNormal");
  glBindAttribLocation(program, 2, "aUv");
  glBindAttribLocation(program, 3, "aColor");
  glBindAttribLocation(program, 4, "aJoints");
  glBindAttribLocation(program, 5, "aWeights");
  glBindAttribLocation(program, 6, "aInstance0");  // a per-instance model matrix, by column
  glBindAttribLocation(program, 7, "aInstance1");
  glBindAttribLocation(program, 8, "aInstance2");
  glBindAttribLocation(program, 9, "aInstance3");
  // Slot bindings take effect only at link time, so they must all be made before this call.
  // Binding a name that the shaders do not declare does no harm.
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and goes away together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    Log::Error("desktop: the {} shader program does not link: {}", name, log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void Mesh::Upload(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
  // Names are generated once; a later Upload refills the same buffers.
  if (!vao) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  // The vertex array remembers its element buffer, so this bind must happen while vao is bound.
  // Draw relies on it and binds no buffer itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glBindVertexArray(0);
  indexCount = GLsizei(indices.size());
}

void Mesh::Draw() const {
  glBindVertexArray(vao);
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

void Mesh::Release() {
  // Zeroed names make a second Release do nothing and let Upload start afresh.
  if (!vao) return;
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
  vao = vbo = ibo = 0;
}

}  // namespace sd::desktop
