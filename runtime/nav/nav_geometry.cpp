// nav_geometry.cpp: gathering the static colliders and terrain ground of the loaded scenes as triangles.
#include "runtime/nav/nav_geometry.h"

#include "runtime/core/core.h"
#include "runtime/physics/character_controller.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/terrain_collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morkel {

uint64_t NavHashBytes(const void* data, size_t size, uint64_t seed) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t hash = seed;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

void NavGeometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
  const int first = VertexCount();
  for (Vec3 point : {a, b, c}) {
    vertices.insert(vertices.end(), {point.x, point.y, point.z});
    if (triangles.empty() && vertices.size() == 3) {
      boundsMin = boundsMax = point;
    } else {
      boundsMin = glm::min(boundsMin, point);
      boundsMax = glm::max(boundsMax, point);
    }
  }
  triangles.insert(triangles.end(), {first, first + 1, first + 2});
}

uint64_t NavGeometry::Digest() const {
  uint64_t hash = NavHashBytes(vertices.data(), vertices.size() * sizeof(float));
  return NavHashBytes(triangles.data(), triangles.size() * sizeof(int), hash);
}

namespace {

// A collider counts unless the body it belongs to is moved by physics or walks: a character's capsule
// and the hit boxes below it go where the character goes, and baked in they would leave holes in the
// mesh where somebody happened to stand.
bool IsStatic(const Collider& collider) {
  if (!collider.Enabled() || collider.IsTrigger()) return false;
  if (collider.GetComponentInParent<CharacterController>()) return false;
  const Rigidbody* body = collider.GetComponentInParent<Rigidbody>();
  return body == nullptr || body->IsKinematic();
}

// Appends a mesh given in local space through `toWorld`, keeping its winding.
void AddMesh(NavGeometry& out, const Mat4& toWorld, const std::vector<Vec3>& vertices,
             const std::vector<int>& indices) {
  const int first = out.VertexCount();
  for (Vec3 vertex : vertices) {
    const Vec3 world = MultiplyPoint3x4(toWorld, vertex);
    out.vertices.insert(out.vertices.end(), {world.x, world.y, world.z});
    if (out.triangles.empty() && out.VertexCount() == 1) {
      out.boundsMin = out.boundsMax = world;
    } else {
      out.boundsMin = glm::min(out.boundsMin, world);
      out.boundsMax = glm::max(out.boundsMax, world);
    }
  }
  for (int index : indices) out.triangles.push_back(first + index);
}

void AddBox(NavGeometry& out, const BoxCollider& box) {
  const Vec3 half = box.Size() * 0.5f;
  const Vec3 c = box.Center();
  std::vector<Vec3> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(c + Vec3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
  // Outward faces, counter-clockwise seen from outside (bit 0: +x, bit 1: +y, bit 2: +z).
  static const std::vector<int> kFaces = {
      2, 6, 7, 2, 7, 3,  // +y
      0, 1, 5, 0, 5, 4,  // -y
      1, 3, 7, 1, 7, 5,  // +x
      0, 4, 6, 0, 6, 2,  // -x
      4, 5, 7, 4, 7, 6,  // +z
      0, 2, 3, 0, 3, 1,  // -z
  };
  AddMesh(out, box.GetTransform().LocalToWorldMatrix(), corners, kFaces);
}

void AddTerrain(NavGeometry& out, const TerrainCollider& terrain) {
  const int resolution = terrain.Resolution();
  const Vec3 size = terrain.Size();
  const Vec3 origin = terrain.Position();
  const std::vector<float>& heights = terrain.Heights();
  if (resolution < 2 || heights.size() != static_cast<size_t>(resolution) * resolution) {
    // No heights: flat ground at the object's height.
    const Vec3 a = origin, b = origin + Vec3{0, 0, size.z}, c = origin + Vec3{size.x, 0, size.z},
               d = origin + Vec3{size.x, 0, 0};
    out.AddTriangle(a, b, c);
    out.AddTriangle(a, c, d);
    return;
  }
  const int first = out.VertexCount();
  const float stepX = size.x / static_cast<float>(resolution - 1);
  const float stepZ = size.z / static_cast<float>(resolution - 1);
  for (int z = 0; z < resolution; ++z) {
    for (int x = 0; x < resolution; ++x) {
      const Vec3 point = origin + Vec3{x * stepX, heights[z * resolution + x] * size.y, z * stepZ};
      out.vertices.insert(out.vertices.end(), {point.x, point.y, point.z});
      if (out.triangles.empty() && out.VertexCount() == 1) {
        out.boundsMin = out.boundsMax = point;
      } else {
        out.boundsMin = glm::min(out.boundsMin, point);
        out.boundsMax = glm::max(out.boundsMax, point);
      }
    }
  }
  // Each cell split along the diagonal from (x, z) to (x + 1, z + 1), as the collider's ground.
  for (int z = 0; z + 1 < resolution; ++z) {
    for (int x = 0; x + 1 < resolution; ++x) {
      const int v00 = first + z * resolution + x, v10 = v00 + 1, v01 = v00 + resolution, v11 = v01 + 1;
      out.triangles.insert(out.triangles.end(), {v00, v01, v11, v00, v11, v10});
    }
  }
}

}  // namespace

NavGeometry GatherNavGeometry(const Runtime& runtime) {
  NavGeometry out;
  runtime.ForEachActiveObject([&](GameObject& object) {
    for (const BoxCollider* box : object.GetComponents<BoxCollider>())
      if (IsStatic(*box)) AddBox(out, *box);
    for (const MeshCollider* mesh : object.GetComponents<MeshCollider>()) {
      if (!IsStatic(*mesh) || !MeshCollider::IsValidMesh(mesh->Vertices(), mesh->Indices())) continue;
      AddMesh(out, mesh->GetTransform().LocalToWorldMatrix(), mesh->Vertices(), mesh->Indices());
    }
    for (const TerrainCollider* terrain : object.GetComponents<TerrainCollider>())
      if (IsStatic(*terrain)) AddTerrain(out, *terrain);
    return true;
  });
  return out;
}

}  // namespace morkel
