// shaders.cpp: GLSL sources of the renderer. Everything is flat-shaded from face normals carried by
// the vertices; lighting is one directional sun, a few point lights, a hemisphere-weighted ambient term
// and distance fog.
#include "runtime/render/shaders.h"

#include "runtime/render/light.h"

#include <string>

namespace morkel {
namespace {

// Keeps the renderer's GLSL as C++ strings, joins them to a shared header into six programs, and
// looks up the uniform locations that drawing code sets. This vertex source is compiled both with
// and without INSTANCED, and each variant is paired with the lit fragment stage and with the empty
// depth one, so shadow casters are placed by the same code as the visible surfaces.
// Programs::Build compiles all six first and reads locations only when every id is non-zero; on a
// failure it calls Release and returns false. Both need a current GL context.
const char* kSurfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
#ifdef INSTANCED
layout(location = 4) in vec4 iPlace;  // world position of the base, turn about +Y in radians
layout(location = 5) in vec2 iScale;  // width, height
layout(location = 6) in vec4 iColor;
#endif
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadow;

void main() {
#ifdef INSTANCED
  // A positive turn takes forward (+Z) towards right (+X), as everywhere in the world.
  float c = cos(iPlace.w), s = sin(iPlace.w);
  vec3 p = aPosition * vec3(iScale.x, iScale.y, iScale.x);
  vec3 world = iPlace.xyz + vec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z);
  vec3 n = aNormal / vec3(iScale.x, iScale.y, iScale.x);
  vNormal = vec3(c * n.x + s * n.z, n.y, -s * n.x + c * n.z);
  vColor = aColor * iColor;
#else
  vec3 world = (uModel * vec4(aPosition, 1.0)).xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
#endif
  vWorld = world;
  vUv = aUv;
  vShadow = uShadowMatrix * vec4(world, 1.0);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Joined in front of both stages of each program, so any stage may call it. The mode is carried in
// a float and told apart at 0.5 and 1.5. Linear fog from 10 to 50 gives (30 - 10) / (50 - 10) =
// 0.5 at distance 30; an end at or before the start becomes a hard step, which avoids dividing by
// zero. With density 0.02 at distance 25 the amount is 0.5, so exp gives about 0.39 and exp2 about
// 0.22.
const char* kFog = R"(
// fogParams: mode (0 linear, 1 exp, 2 exp2), density, start, end
float FogAmount(float distance, vec4 fogParams) {
  if (fogParams.x < 0.5) {
    if (fogParams.w <= fogParams.z) return distance >= fogParams.w ? 1.0 : 0.0;
    return clamp((distance - fogParams.z) / (fogParams.w - fogParams.z), 0.0, 1.0);
  }
  float amount = fogParams.y * distance;
  if (fogParams.x < 1.5) return clamp(1.0 - exp(-amount), 0.0, 1.0);
  return clamp(1.0 - exp(-amount * amount), 0.0, 1.0);
}
)";

// A point light at half its range has near = 1 - 0.25 = 0.75 and so weighs 0.5625. Points outside
// the shadow map count as fully lit. Inside it, four depth comparisons at offsets of 0.75 texel
// are averaged to soften the edge, and the bias grows from 0.6 to 2.6 texels as the face turns
// away from the sun, against self-shadowing. Normals are flipped on back faces so both sides light
// correctly. Ambient is 1.0 for a face turned up, 0.8 for a wall and 0.6 for one turned down.
// Emissive is added after lighting but before fog, and fog leaves alpha alone.
const char* kSurfaceFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform bool uLit;
uniform bool uVertexColors;
uniform bool uUseTexture;
uniform sampler2D uTexture;
uniform vec2 uTiling;
uniform vec3 uSunDirection;  // the way the light travels
uniform vec3 uSunColor;      // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec4 uFogParams;
uniform bool uFogOn;
uniform sampler2DShadow uShadowMap;
uniform bool uShadowOn;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform float uShadowFade;  // fraction of the shadow area over which shadows fade out at its rim
uniform int uPointCount;
uniform vec4 uPointPlace[MAX_POINT_LIGHTS];  // position, range
uniform vec3 uPointColor[MAX_POINT_LIGHTS];  // colour times intensity
out vec4 fragColor;

// Lambert light of the point lights, each falling smoothly to nothing at its range.
vec3 PointLight(vec3 n) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 toLight = uPointPlace[i].xyz - vWorld;
    float distance = length(toLight);
    float near = clamp(1.0 - distance * distance / (uPointPlace[i].w * uPointPlace[i].w), 0.0, 1.0);
    float facing = distance > 0.0001 ? max(dot(n, toLight / distance), 0.0) : 1.0;
    sum += uPointColor[i] * (near * near * facing);
  }
  return sum;
}

float SunVisibility(vec3 normal) {
  if (!uShadowOn) return 1.0;
  vec3 s = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  vec2 rim = abs(s.xy * 2.0 - 1.0);
  float edge = max(rim.x, rim.y);
  if (edge >= 1.0 || s.z >= 1.0) return 1.0;
  float slope = 1.0 - clamp(dot(normal, -uSunDirection), 0.0, 1.0);
  float bias = uShadowTexel * (0.6 + 2.0 * slope);
  float lit = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 offset = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * uShadowTexel * 1.5;
    lit += texture(uShadowMap, vec3(s.xy + offset, s.z - bias));
  }
  lit *= 0.25;
  float fade = smoothstep(1.0 - uShadowFade, 1.0, edge);
  return mix(mix(1.0, lit, uShadowStrength), 1.0, fade);
}

void main() {
  vec4 albedo = uColor;
  if (uVertexColors) albedo *= vColor;
  if (uUseTexture) albedo *= texture(uTexture, vUv * uTiling);
  vec3 color = albedo.rgb;
  if (uLit) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float facing = max(dot(n, -uSunDirection), 0.0);
    float sun = facing > 0.0 ? facing * SunVisibility(n) : 0.0;
    // Faces turned up get the full sky light, faces turned down a little less.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    color = albedo.rgb * (ambient + uSunColor * sun + PointLight(n));
  }
  color += uEmissive;
  if (uFogOn) color = mix(color, uFogColor, FogAmount(length(vWorld - uCameraPosition), uFogParams));
  fragColor = vec4(color, albedo.a);
}
)";

// The shadow pass needs only depth, which the pipeline writes without any fragment output, so the
// body stays empty.
const char* kDepthFragment = R"(
void main() {}
)";

// Needs no vertex attributes: vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1,
// 3), and clipping leaves exactly the screen. Depth is 0 in clip space, the middle of the range
// and not the far plane, so draw order or depth state has to keep the sky behind the scene.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  // One triangle that covers the screen.
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = corner;
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Unprojects the pixel's point on the far plane and subtracts the camera position to get the view
// direction. The power of 0.45 moves the colour quickly away from the horizon: at up = 0.1 the
// tint already weighs about 0.35. With uSunSize 1 the disc is full out to 1.6 degrees and gone at
// 2.0. Size 0 skips the sun altogether, since both smoothstep edges would then be equal, which
// GLSL leaves undefined. The sun fades out as its height, -uSunDirection.y, falls from 0.02 to
// -0.03.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uTint;
uniform vec3 uHorizon;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform float uSunSize;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 direction = normalize(far.xyz / far.w - uCameraPosition);
  float up = clamp(direction.y, 0.0, 1.0);
  vec3 color = mix(uHorizon, uTint, pow(up, 0.45));
  if (uSunSize > 0.0) {
    float toward = max(dot(direction, -uSunDirection), 0.0);
    float radius = radians(1.6) * uSunSize;
    float disc = smoothstep(cos(radius * 1.25), cos(radius), toward);
    float glow = pow(toward, 180.0) * 0.35 + pow(toward, 10.0) * 0.12;
    float aboveHorizon = smoothstep(-0.03, 0.02, -uSunDirection.y);
    color += uSunColor * (disc * 0.9 + glow) * aboveHorizon;
  }
  fragColor = vec4(color, 1.0);
}
)";

// The corner offset is added in view space, after uView, so the quad faces the camera however it
// turns; corners at -1 and 1 make it iPlace.w wide. Light is taken at the particle's centre and
// has no facing term, because a particle has no normal, and the sum is capped at 1. vDistance is
// measured before the offset so that all corners of one particle get the same fog.
const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPlace;  // position, size
layout(location = 2) in vec4 iColor;
uniform mat4 uView;
uniform mat4 uProjection;
uniform vec3 uLight;  // ambient and sun light on a particle
uniform int uPointCount;
uniform vec4 uPointPlace[MAX_POINT_LIGHTS];
uniform vec3 uPointColor[MAX_POINT_LIGHTS];
out vec2 vCorner;
out vec4 vColor;
out float vDistance;
out vec3 vLight;
void main() {
  vec3 light = uLight;
  for (int i = 0; i < uPointCount; ++i) {
    vec3 toLight = uPointPlace[i].xyz - iPlace.xyz;
    float near = clamp(1.0 - dot(toLight, toLight) / (uPointPlace[i].w * uPointPlace[i].w), 0.0, 1.0);
    light += uPointColor[i] * near * near;
  }
  vLight = min(light, vec3(1.0));
  vec4 view = uView * vec4(iPlace.xyz, 1.0);
  vDistance = length(view.xyz);
  view.xy += aCorner * iPlace.w * 0.5;
  vCorner = aCorner;
  vColor = iColor;
  gl_Position = uProjection * view;
}
)";

// Cuts the quad to a disc that is solid out to 0.45 of the radius and fades to nothing at the rim.
// Additive particles fade towards black in fog, because adding the fog colour would brighten the
// picture; their colour is already multiplied by alpha, so the blend must not need alpha again.
// Other particles mix towards the fog colour and leave alpha to the blend stage, so the two kinds
// need different blend modes.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vDistance;
in vec3 vLight;
uniform vec3 uFogColor;
uniform vec4 uFogParams;
uniform bool uFogOn;
uniform bool uAdditive;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  if (r > 1.0) discard;
  float alpha = vColor.a * (1.0 - smoothstep(0.45, 1.0, r));
  float fog = uFogOn ? FogAmount(vDistance, uFogParams) : 0.0;
  if (uAdditive) {
    fragColor = vec4(vColor.rgb * alpha * (1.0 - fog), 1.0);
  } else {
    // Smoke and dust take the light around them (glowing particles are additive and give their own).
    fragColor = vec4(mix(vColor.rgb * vLight, uFogColor, fog), alpha);
  }
}
)";

// Hides behind the member of the same name inside Programs, which is why calls there are written
// morkel::Build. The result is the program id, and the caller takes 0 as failure.
GLuint Build(const char* name, const std::string& defines, const char* vertex, const char* fragment) {
  // The version directive has to come before any other code, and the defines before the sources
  // that test or use them. Taking the array size from kMaxPointLights keeps the shader arrays in
  // step with the C++ side.
  std::string header =
      "#version 330 core\n#define MAX_POINT_LIGHTS " + std::to_string(kMaxPointLights) + "\n" + defines;
  std::string vertexSource = header + kFog + vertex;
  std::string fragmentSource = header + kFog + fragment;
  return gl::BuildProgram(name, vertexSource.c_str(), fragmentSource.c_str());
}

// Serves both the plain and the instanced surface program. A uniform the linker has dropped gets
// location -1, which glUniform calls silently ignore, so drawing code can set the same fields for
// either program.
void Locate(SurfaceProgram& p) {
  auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.model = at("uModel");
  p.normalMatrix = at("uNormalMatrix");
  p.viewProjection = at("uViewProjection");
  p.shadowMatrix = at("uShadowMatrix");
  p.color = at("uColor");
  p.emissive = at("uEmissive");
  p.lit = at("uLit");
  p.vertexColors = at("uVertexColors");
  p.useTexture = at("uUseTexture");
  p.texture = at("uTexture");
  p.tiling = at("uTiling");
  p.sunDirection = at("uSunDirection");
  p.sunColor = at("uSunColor");
  p.ambient = at("uAmbient");
  p.cameraPosition = at("uCameraPosition");
  p.fogColor = at("uFogColor");
  p.fogParams = at("uFogParams");
  p.fogOn = at("uFogOn");
  p.shadowMap = at("uShadowMap");
  p.shadowOn = at("uShadowOn");
  p.shadowStrength = at("uShadowStrength");
  p.shadowTexel = at("uShadowTexel");
  p.shadowFade = at("uShadowFade");
  p.pointCount = at("uPointCount");
  p.pointPlace = at("uPointPlace");
  p.pointColor = at("uPointColor");
  // glUniform1i acts on the program in use, so it is bound first. The sampler units stay stored in
  // the program: drawing code binds the colour texture to unit 0 and the shadow map to unit 1.
  // They must differ, because samplers of different types may not share a unit in a draw.
  glUseProgram(p.id);
  glUniform1i(p.texture, 0);
  glUniform1i(p.shadowMap, 1);
}

}  // namespace

bool Programs::Build() {
  surface.id = morkel::Build("surface", "", kSurfaceVertex, kSurfaceFragment);
  trees.id = morkel::Build("trees", "#define INSTANCED\n", kSurfaceVertex, kSurfaceFragment);
  depth.id = morkel::Build("depth", "", kSurfaceVertex, kDepthFragment);
  treeDepth.id = morkel::Build("tree depth", "#define INSTANCED\n", kSurfaceVertex, kDepthFragment);
  sky.id = morkel::Build("sky", "", kSkyVertex, kSkyFragment);
  particles.id = morkel::Build("particles", "", kParticleVertex, kParticleFragment);
  // Checked after all six attempts, so one run can report every broken shader. Release then
  // deletes those that did link.
  if (!surface.id || !trees.id || !depth.id || !treeDepth.id || !sky.id || !particles.id) {
    Release();
    return false;
  }
  Locate(surface);
  Locate(trees);
  // The INSTANCED branch never reads uModel, so for treeDepth that location is normally -1 and
  // setting it has no effect.
  for (DepthProgram* p : {&depth, &treeDepth}) {
    p->model = glGetUniformLocation(p->id, "uModel");
    p->viewProjection = glGetUniformLocation(p->id, "uViewProjection");
  }
  auto skyAt = [&](const char* name) { return glGetUniformLocation(sky.id, name); };
  sky.inverseViewProjection = skyAt("uInverseViewProjection");
  sky.cameraPosition = skyAt("uCameraPosition");
  sky.tint = skyAt("uTint");
  sky.horizon = skyAt("uHorizon");
  sky.sunDirection = skyAt("uSunDirection");
  sky.sunColor = skyAt("uSunColor");
  sky.sunSize = skyAt("uSunSize");
  auto particleAt = [&](const char* name) { return glGetUniformLocation(particles.id, name); };
  particles.view = particleAt("uView");
  particles.projection = particleAt("uProjection");
  particles.fogColor = particleAt("uFogColor");
  particles.fogParams = particleAt("uFogParams");
  particles.fogOn = particleAt("uFogOn");
  particles.additive = particleAt("uAdditive");
  particles.light = particleAt("uLight");
  particles.pointCount = particleAt("uPointCount");
  particles.pointPlace = particleAt("uPointPlace");
  particles.pointColor = particleAt("uPointColor");
  // Locate leaves its program bound; this clears it so that no later uniform call lands in it by
  // accident.
  glUseProgram(0);
  return true;
}

// Works on a partly built set, since zero ids are skipped, and a second call finds only zeros. The
// context that owns the programs must be current. Uniform locations keep their old values and mean
// nothing until Build succeeds again.
void Programs::Release() {
  for (GLuint* id : {&surface.id, &trees.id, &depth.id, &treeDepth.id, &sky.id, &particles.id}) {
    if (*id) glDeleteProgram(*id);
    *id = 0;
  }
}

}  // namespace morkel
