// mesh.h: triangle meshes with per-vertex normals, colours and texture coordinates, the procedural
// primitives content names ("box", "sphere", ...), and a builder for flat-shaded low-poly shapes.
//
// Winding: a triangle's front is the side from which its corners run clockwise (the left-handed
// world's convention); its face normal is cross(b - a, c - a). Back faces are not drawn.
#pragma once

#include "runtime/math/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

struct MeshVertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  uint32_t color = 0xFFFFFFFFu;  // RGBA8, red in the lowest byte
  Vec2 uv{0, 0};
};

uint32_t PackColor(Color color);
Color UnpackColor(uint32_t packed);

class Mesh {
 public:
  Mesh(std::string name, std::vector<MeshVertex> vertices, std::vector<uint32_t> indices);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // The shared primitive of that name, made on first use: "box" (1 m cube), "sphere" (0.5 m radius),
  // "capsule" and "cylinder" (0.5 m radius, 2 m tall), "cone" (0.5 m radius, 1 m tall), "plane"
  // (10 m square facing +Y), "quad" (1 m square facing -Z), all centred on the origin; and the trees
  // "tree_pine", "tree_broadleaf", "tree_bush" (standing on the origin, coloured). nullptr for any other name.
  static std::shared_ptr<const Mesh> Primitive(std::string_view name);
  static const std::vector<std::string>& PrimitiveNames();

  const std::string& Name() const { return name_; }
  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const Bounds& GetBounds() const { return bounds_; }
  size_t TriangleCount() const { return indices_.size() / 3; }

  // Renderer side: the vertex array with this mesh's buffers bound, uploaded while a GL context is
  // current (0 without one). Vertex attributes: 0 position, 1 normal, 2 colour, 3 uv.
  uint32_t VertexArray() const;

 private:
  std::string name_;
  std::vector<MeshVertex> vertices_;
  std::vector<uint32_t> indices_;
  Bounds bounds_;
  mutable uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
  mutable uint64_t generation_ = 0;
};

// Builds flat-shaded meshes: every triangle gets its own three vertices with the face normal.
class MeshBuilder {
 public:
  // A triangle as given (front side per the winding rule).
  void Triangle(Vec3 a, Vec3 b, Vec3 c, Color color = Color::White(), Vec2 uvA = {0, 0}, Vec2 uvB = {1, 0},
                Vec2 uvC = {0, 1});
  // A triangle turned so that its front faces away from `inside` (for convex parts).
  void OutwardTriangle(Vec3 a, Vec3 b, Vec3 c, Vec3 inside, Color color = Color::White(), Vec2 uvA = {0, 0},
                       Vec2 uvB = {1, 0}, Vec2 uvC = {0, 1});
  // Corners a, b, c, d in order round the quad; a gets uv (0, 1) and d (0, 0): seen from the front
  // with a bottom-left and d top-left, a texture appears upright.
  void OutwardQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside, Color color = Color::White());

  // Convex parts: the surface of revolution about `axisBase` + t * up (t = 0..height) through the given
  // rings (radius at a height fraction), with `segments` sides; ends with radius > 0 are capped.
  struct Ring {
    float height;  // 0..1 of `height`
    float radius;
  };
  void Revolve(Vec3 base, float height, const std::vector<Ring>& rings, int segments, Color color,
               float twistDegrees = 0);
  void Box(Vec3 center, Vec3 size, Color color = Color::White());
  void Icosphere(Vec3 center, Vec3 radii, int subdivisions, Color color = Color::White());

  // Varies the brightness of each following face by up to +-amount (deterministic per face), which
  // makes flat colours read as facets.
  void SetFaceJitter(float amount) { jitter_ = amount; }

  std::shared_ptr<const Mesh> Build(std::string name) const;
  bool Empty() const { return vertices_.empty(); }

 private:
  std::vector<MeshVertex> vertices_;
  float jitter_ = 0;
  uint32_t faceCounter_ = 0;
};

}  // namespace morkel
