// gpu_calls.cpp: the OpenGL side of meshes and textures (buffer and texture upload and deletion),
// installed into the scene's GPU seam when the back-end is linked in.
#include "runtime/render/gl.h"
#include "runtime/render/gpu_link.h"
#include "runtime/render/mesh.h"

#include <cstddef>

namespace morkel {
namespace {

// Carries out the scene's upload and delete requests with OpenGL calls, which reach meshes and
// textures through the table installed at the bottom. A mesh becomes one vertex array with a
// vertex and an index buffer, and the attribute numbers 0 to 3 set here (position, normal, colour,
// uv) are what a vertex shader has to use. A texture is made in two steps: MakeTexture only
// reserves a name, and FillTexture gives it an image and its sampling state. The functions keep no
// state of their own, so the caller has to hold on to the names it gets back.
uint32_t UploadMesh(const Mesh& mesh, uint32_t& vertexBuffer, uint32_t& indexBuffer) {
  const std::vector<MeshVertex>& vertices = mesh.Vertices();
  const std::vector<uint32_t>& indices = mesh.Indices();
  GLuint vao = 0, buffers[2] = {0, 0};
  glGenVertexArrays(1, &vao);
  glGenBuffers(2, buffers);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
               GL_STATIC_DRAW);
  // The index buffer binding is stored in the vertex array, so it has to be made while vao is
  // bound and left in place until vao is unbound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  // Four bytes normalised to 0..1, so 255 reaches the shader as 1.0. PackColor puts red in the
  // lowest byte, which is the first in memory on a little-endian machine.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glBindVertexArray(0);
  vertexBuffer = buffers[0];
  indexBuffer = buffers[1];
  return vao;
}

void DeleteMesh(uint32_t vertexArray, uint32_t vertexBuffer, uint32_t indexBuffer) {
  GLuint vao = vertexArray, buffers[2] = {vertexBuffer, indexBuffer};
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(2, buffers);
}

uint32_t MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return id;
}

void FillTexture(uint32_t id, int width, int height, const uint8_t* rgba, bool pointFilter, bool mipmaps) {
  GLint previous = 0;
  // The binding is put back at the end, so a texture filled in the middle of drawing does not
  // replace the one in use on the active unit.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint magnify = pointFilter ? GL_NEAREST : GL_LINEAR;
  // Point filtering wins over mipmaps: the chain may still be generated but is not sampled. GL's
  // default minifying filter expects mipmaps, so a texture without them needs this set.
  GLint minify = pointFilter ? GL_NEAREST : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void DeleteTexture(uint32_t id) {
  GLuint name = id;
  glDeleteTextures(1, &name);
}

// Runs as a static initialiser. The functions are matched to the fields of Calls by position, so
// both orders must change together.
const bool installed = gpu::Install(gpu::Calls{UploadMesh, DeleteMesh, MakeTexture, FillTexture, DeleteTexture});

}  // namespace
}  // namespace morkel
