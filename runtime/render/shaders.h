// shaders.h: private to the renderer: the GLSL programs (lit surfaces, instanced trees, shadow depth,
// sky, particles) and their uniform locations.
#pragma once

#include "runtime/render/gl.h"

namespace morkel {

struct SurfaceProgram {
  GLuint id = 0;
  GLint model = -1, normalMatrix = -1, viewProjection = -1, shadowMatrix = -1;
  GLint color = -1, emissive = -1, lit = -1, vertexColors = -1, useTexture = -1, texture = -1, tiling = -1;
  GLint sunDirection = -1, sunColor = -1, ambient = -1, cameraPosition = -1;
  GLint fogColor = -1, fogParams = -1, fogOn = -1;
  GLint shadowMap = -1, shadowOn = -1, shadowStrength = -1, shadowTexel = -1, shadowFade = -1;
  GLint pointCount = -1, pointPlace = -1, pointColor = -1;
};

struct DepthProgram {
  GLuint id = 0;
  GLint model = -1, viewProjection = -1;
};

struct SkyProgram {
  GLuint id = 0;
  GLint inverseViewProjection = -1, cameraPosition = -1, tint = -1, horizon = -1, sunDirection = -1, sunColor = -1,
        sunSize = -1;
};

struct ParticleProgram {
  GLuint id = 0;
  GLint view = -1, projection = -1, cameraPosition = -1, fogColor = -1, fogParams = -1, fogOn = -1, additive = -1;
  GLint light = -1, pointCount = -1, pointPlace = -1, pointColor = -1;
};

struct Programs {
  SurfaceProgram surface;
  SurfaceProgram trees;  // the same lighting with per-instance placement
  DepthProgram depth;
  DepthProgram treeDepth;
  SkyProgram sky;
  ParticleProgram particles;

  bool Build();  // false (logged) when a program fails
  void Release();
};

}  // namespace morkel
