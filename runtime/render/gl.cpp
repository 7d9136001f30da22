// gl.cpp: the GL context generation and shader program building.
#include "runtime/render/gl.h"

#include "runtime/core/log.h"
#include "runtime/render/gpu_link.h"

#include <string>

namespace morkel::gl {
namespace {

// Compiles vertex and fragment sources and links them into a program, and hands the context
// generation calls straight on to the gpu namespace, which holds the counter. Building a program
// needs a current GL context. A stage or program that fails is logged under the given name and its
// GL object deleted, so a caller that gets 0 back has nothing to clean up.
GLuint Compile(const char* name, GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char message[2048] = {};
    glGetShaderInfoLog(shader, sizeof(message) - 1, nullptr, message);
    LogError(std::string("render: shader '") + name + "' does not compile: " + message);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

uint64_t Generation() { return gpu::Generation(); }
uint64_t BeginContext() { return gpu::BeginContext(); }
void EndContext() { gpu::EndContext(); }

GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  GLuint vertex = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fragment = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Both stages have been compiled by now, so one call logs the errors of both. Whichever
  // succeeded is deleted here because nothing else holds its name.
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked for deletion: the program keeps it alive, and deleting the
  // program frees it too.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char message[2048] = {};
    glGetProgramInfoLog(program, sizeof(message) - 1, nullptr, message);
    LogError(std::string("render: shader '") + name + "' does not link: " + message);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace morkel::gl
