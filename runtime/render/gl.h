// gl.h: private to the renderer: the OpenGL headers, and the generation of the process's GL context
// that GPU copies of meshes and textures belong to (a copy made under an older generation is stale
// and is never deleted through a context that no longer exists).
#pragma once

#include <GL/glew.h>

#include <cstdint>

namespace morkel::gl {

// The generation of the current context; 0 while there is none.
uint64_t Generation();
// Called by the display when it has made its context current (returns the new generation) and
// right before it destroys it.
uint64_t BeginContext();
void EndContext();

// Compiles and links a program; 0 (logged with the compiler's message) on failure.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace morkel::gl
