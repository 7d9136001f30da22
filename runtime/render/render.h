// render.h: the scene's rendering components and data: cameras, lights, meshes and materials, terrain
// and trees, particles, render settings, textures and the screen. They draw nothing by themselves: the
// GPU back-end (render_gl.h) draws them where a program installs it; a dedicated host only loads them.
//
// Content (components in templates and scenes; every field optional):
//   {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000, "depth": 0,
//    "clear": "sky" | "color" | "depth" | "nothing", "backgroundColor": "#304878", "rect": [0, 0, 1, 1],
//    "cullingMask": -1}                       (tag the object "MainCamera" for Camera::Main)
//   {"type": "Light", "kind": "directional" | "point", "color": "#FFEECC", "intensity": 1, "range": 10,
//    "shadows": true, "shadowStrength": 0.75}  (a directional light shines along its object's forward
//                                             axis; a point light from its position out to its range)
//   {"type": "MeshRenderer", "mesh": "box" | "sphere" | "capsule" | "cylinder" | "cone" | "plane" | "quad"
//    | "tree_pine" | "tree_broadleaf" | "tree_bush", "castShadows": true,
//    "material": {"color": "#RRGGBB", "texture": "textures/x.png", "tiling": [1, 1], "lit": true,
//                 "vertexColors": true, "emissive": "#000000", "transparent": false, "fog": true}}
//   {"type": "Terrain", "resolution": 65, "size": [200, 40, 200], "heights": [...] or "noiseSeed": 7,
//    "noiseFeatureSize": 80, "noiseOctaves": 4, "flattenRadius": 0, "flattenHeight": 0.2,
//    colours "sandColor", "grassColor", "grassColor2", "rockColor", "snowColor", "sandHeight",
//    "snowHeight", "rockSlope", "treePrototypes": [{"mesh": "tree_pine", "trunkRadius": 0.2,
//    "trunkHeight": 2.5}], "trees": [{"position": [0.5, 0, 0.5], "widthScale": 1, "heightScale": 1,
//    "rotation": 0, "color": "#FFFFFF", "prototypeIndex": 0}] or "treeCount": 200, "treeSeed": 1,
//    "treeMaxSlope": 28, "treeMinHeight": 0.08}
//   {"type": "ParticleSystem", "duration": 5, "looping": true, "playOnAwake": true, "startDelay": 0,
//    "lifetime": 1.5, "lifetimeRandom": 0.3, "speed": 2, "speedRandom": 0.3, "size": 0.3,
//    "sizeRandom": 0.2, "endSize": 1, "startColor": ..., "endColor": ..., "gravity": 0, "drag": 0,
//    "emissionRate": 10, "bursts": [{"time": 0, "count": 20}], "maxParticles": 300,
//    "shape": "point" | "sphere" | "cone", "shapeRadius": 0.1, "shapeAngle": 25, "additive": false}
//   {"type": "RenderEnvironment", "ambientLight": ..., "fog": true, "fogColor": ...,
//    "fogMode": "linear" | "exp" | "exp2", "fogDensity": 0.01, "fogStartDistance": 40,
//    "fogEndDistance": 350, "skyTint": ..., "zenithTint": "#FFFFFF", "sunSize": 1}
#pragma once

#include "runtime/render/camera.h"
#include "runtime/render/color_ramp.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particles.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"
#include "runtime/render/terrain.h"
#include "runtime/render/texture.h"
