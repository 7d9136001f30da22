// mesh.cpp: mesh storage, lazy upload through the GPU back-end and the flat-shading mesh builder.
#include "runtime/render/mesh.h"

#include "runtime/render/gpu_link.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace morkel {

// Holds triangle meshes in memory, copies them to the GPU when first asked for a vertex array, and
// builds them from simple solids. In the builder each solid is broken into triangles that pass
// through OutwardTriangle, which settles the winding, to Triangle, which adds the normal and the
// packed colour; Build then makes a mesh of what has gathered. Colours travel as four bytes with
// red lowest, clamped to 0..1 and rounded, so unpacking returns the nearest of 256 steps and not
// the exact value.
uint32_t PackColor(Color color) {
  auto channel = [](float value) { return static_cast<uint32_t>(std::lround(Clamp01(value) * 255)); };
  return channel(color.r) | channel(color.g) << 8 | channel(color.b) << 16 | channel(color.a) << 24;
}

Color UnpackColor(uint32_t packed) {
  return Color((packed & 0xFF) / 255.0f, (packed >> 8 & 0xFF) / 255.0f, (packed >> 16 & 0xFF) / 255.0f,
               (packed >> 24 & 0xFF) / 255.0f);
}

Mesh::Mesh(std::string name, std::vector<MeshVertex> vertices, std::vector<uint32_t> indices)
    : name_(std::move(name)), vertices_(std::move(vertices)), indices_(std::move(indices)) {
  if (!vertices_.empty()) {
    // Starting from a real vertex keeps the origin out of the box unless the mesh reaches it. An
    // empty mesh keeps the default bounds.
    bounds_.min = bounds_.max = vertices_[0].position;
    for (const MeshVertex& vertex : vertices_) {
      bounds_.min = Min(bounds_.min, vertex.position);
      bounds_.max = Max(bounds_.max, vertex.position);
    }
  }
}

Mesh::~Mesh() {
  // Generation 0 means never uploaded. After a context change the same numbers may name other
  // objects, so they are deleted only under the generation that made them.
  if (generation_ && generation_ == gpu::Generation())
    if (const gpu::Calls* calls = gpu::Current()) calls->deleteMesh(vao_, vbo_, ibo_);
}

// Uploads on the first call under each context and returns the stored name after that. The
// vertices stay in memory, so a new context simply causes another upload. Returns 0 while there is
// no context.
uint32_t Mesh::VertexArray() const {
  const gpu::Calls* calls = gpu::Current();
  if (!calls) return 0;
  uint64_t generation = gpu::Generation();
  if (generation_ == generation) return vao_;
  vao_ = calls->uploadMesh(*this, vbo_, ibo_);
  generation_ = generation;
  return vao_;
}

// ---------------- builder ----------------

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Color color, Vec2 uvA, Vec2 uvB, Vec2 uvC) {
  Vec3 normal = Cross(b - a, c - a);
  // The cross product's length is twice the triangle's area; it serves both to normalise and to
  // detect collapsed triangles, which would otherwise divide by zero.
  float area = Magnitude(normal);
  if (area < 1e-9f) return;  // degenerate (a collapsed ring of a surface of revolution)
  normal /= area;
  if (jitter_ > 0) {
    // A small integer hash of the face number gives a repeatable brightness per face.
    uint32_t hash = ++faceCounter_ * 2654435761u;
    hash ^= hash >> 15;
    // The remainder runs from 0 to 999, so the bracket runs from -1 to just under 1: a jitter of
    // 0.1 gives shades from 0.9 to almost 1.1. PackColor clamps what gets too bright.
    float shade = 1 + jitter_ * ((hash % 1000) / 500.0f - 1);
    color = Color(color.r * shade, color.g * shade, color.b * shade, color.a);
  }
  uint32_t packed = PackColor(color);
  // Corners are not shared between triangles, since each face needs its own normal and colour to
  // look flat.
  vertices_.push_back({a, normal, packed, uvA});
  vertices_.push_back({b, normal, packed, uvB});
  vertices_.push_back({c, normal, packed, uvC});
}

// Compares the normal with the direction from `inside` to the triangle's middle and swaps b and c
// when it points inward. The uvs swap with them, so the image stays in place. `inside` must lie
// behind the face, not in its plane.
void MeshBuilder::OutwardTriangle(Vec3 a, Vec3 b, Vec3 c, Vec3 inside, Color color, Vec2 uvA, Vec2 uvB, Vec2 uvC) {
  Vec3 normal = Cross(b - a, c - a);
  if (Dot(normal, (a + b + c) / 3.0f - inside) < 0) Triangle(a, c, b, color, uvA, uvC, uvB);
  else Triangle(a, b, c, color, uvA, uvB, uvC);
}

void MeshBuilder::OutwardQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside, Color color) {
  // Texture rows run top first, so d (the top-left corner) samples the image's first row.
  OutwardTriangle(a, b, c, inside, color, {0, 1}, {1, 1}, {1, 0});
  // The corners must run round the quad, since it is split along the diagonal from a to c.
  OutwardTriangle(a, c, d, inside, color, {0, 1}, {1, 0}, {0, 0});
}

// Sweeps a profile round the vertical axis. Ring heights are fractions of `height`, while radii
// are used as they are. Fewer than two rings or three segments add nothing.
void MeshBuilder::Revolve(Vec3 base, float height, const std::vector<Ring>& rings, int segments, Color color,
                          float twistDegrees) {
  if (rings.size() < 2 || segments < 3) return;
  auto point = [&](size_t ring, int segment) {
    // The twist adds up from ring to ring: at 10 degrees the third ring is turned by 20. Angle 0
    // points along +z.
    float angle = (segment * 360.0f / segments + twistDegrees * ring) * kDeg2Rad;
    // A radius that is zero but for rounding (a pole) is exactly zero, so its slivers drop out whole.
    float radius = rings[ring].radius < 1e-5f ? 0.0f : rings[ring].radius;
    return base + Vec3(std::sin(angle) * radius, rings[ring].height * height, std::cos(angle) * radius);
  };
  for (size_t ring = 0; ring + 1 < rings.size(); ++ring) {
    Vec3 inside = base + Vec3(0, (rings[ring].height + rings[ring + 1].height) * 0.5f * height, 0);
    for (int segment = 0; segment < segments; ++segment) {
      Vec3 a = point(ring, segment), b = point(ring, segment + 1);
      Vec3 c = point(ring + 1, segment + 1), d = point(ring + 1, segment);
      float u0 = static_cast<float>(segment) / segments, u1 = static_cast<float>(segment + 1) / segments;
      float v0 = rings[ring].height, v1 = rings[ring + 1].height;
      OutwardTriangle(a, b, c, inside, color, {u0, v0}, {u1, v0}, {u1, v1});
      // At a pole one of the two triangles has two equal corners and is dropped by Triangle: this
      // one when the next ring is the pole, the one above when the current ring is.
      OutwardTriangle(a, c, d, inside, color, {u0, v0}, {u1, v1}, {u0, v1});
    }
  }
  // Closes the first and last ring with a fan of triangles unless the ring is a pole. The point
  // halfway between the two ends makes the caps face away from each other.
  for (size_t end : {size_t{0}, rings.size() - 1}) {
    if (rings[end].radius <= 0) continue;
    Vec3 centre = base + Vec3(0, rings[end].height * height, 0);
    Vec3 inside = base + Vec3(0, (rings.front().height + rings.back().height) * 0.5f * height, 0);
    for (int segment = 0; segment < segments; ++segment)
      OutwardTriangle(centre, point(end, segment), point(end, segment + 1), inside, color);
  }
}

void MeshBuilder::Box(Vec3 center, Vec3 size, Color color) {
  Vec3 h = size * 0.5f;
  Vec3 corner[8];
  // Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 is +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    corner[i] = center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
  // Each row goes round its face without crossing over; the direction does not matter, as
  // OutwardQuad turns the triangles outward.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& face : faces)
    OutwardQuad(corner[face[0]], corner[face[1]], corner[face[2]], corner[face[3]], center, color);
}

void MeshBuilder::Icosphere(Vec3 center, Vec3 radii, int subdivisions, Color color) {
  // The golden ratio; the twelve points below are the corners of a regular icosahedron.
  const float t = (1 + std::sqrt(5.0f)) / 2;
  std::vector<Vec3> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<Vec3, 3>> faces;
  const int indices[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                              {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  for (const auto& face : indices)
    faces.push_back({Normalized(points[face[0]]), Normalized(points[face[1]]), Normalized(points[face[2]])});
  // Each level splits a face into four and pushes the edge midpoints out to the unit sphere. The
  // count is 20 times 4 to the power of the level: two levels give 320 triangles, or 960 vertices.
  for (int level = 0; level < subdivisions; ++level) {
    std::vector<std::array<Vec3, 3>> finer;
    for (const auto& face : faces) {
      Vec3 ab = Normalized(face[0] + face[1]), bc = Normalized(face[1] + face[2]), ca = Normalized(face[2] + face[0]);
      finer.push_back({face[0], ab, ca});
      finer.push_back({face[1], bc, ab});
      finer.push_back({face[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    faces = std::move(finer);
  }
  // The radii are applied only now, so the subdivision works on a true sphere even when the result
  // is an ellipsoid.
  for (const auto& face : faces)
    OutwardTriangle(center + face[0] * radii, center + face[1] * radii, center + face[2] * radii, center, color);
}

// The indices just count up, since no vertices are shared. The vertices are copied, so the builder
// can go on adding and build again.
std::shared_ptr<const Mesh> MeshBuilder::Build(std::string name) const {
  std::vector<uint32_t> indices(vertices_.size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
  return std::make_shared<Mesh>(std::move(name), vertices_, std::move(indices));
}

}  // namespace morkel
