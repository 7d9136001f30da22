// render_gl.h: the renderer's GPU back-end: the window or offscreen surface with its GL context
// (Display), and the renderer that draws the scene's cameras, lights, meshes, terrain and particles
// through OpenGL 3.3 and writes screenshots (RenderSystem). Only the game program and the tests that
// draw link it.
#pragma once

#include "runtime/render/display.h"
#include "runtime/render/render.h"
#include "runtime/render/render_system.h"
