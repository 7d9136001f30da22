// primitives.cpp: the procedural meshes content refers to by name: the basic shapes and the trees,
// all built low-poly and flat-shaded.
#include "runtime/render/mesh.h"

#include <cmath>
#include <functional>
#include <map>

namespace morkel {
namespace {

// Turns a mesh name into geometry the first time it is asked for and hands the same shared mesh to
// later callers. Mesh::Primitive looks in its cache, then in the table of makers; the maker fills
// a MeshBuilder with boxes, quads, icospheres or revolved profiles and builds the mesh under its
// listed name. Profiles give heights as fractions of the revolved height, so a maker must scale
// metres down to 0..1.
constexpr int kSegments = 12;

std::vector<MeshBuilder::Ring> SphereRings(int rings, float bottom, float top) {
  // Height fractions and radii of a sphere of radius 0.5 between the polar angles `bottom` and `top`
  // (0 = the south pole, pi = the north pole), as rings of a unit-height revolve.
  std::vector<MeshBuilder::Ring> result;
  for (int i = 0; i <= rings; ++i) {
    float angle = bottom + (top - bottom) * i / rings;
    // For the full sphere with 8 rings, i = 2 gives an angle of pi/4, height 0.146 and radius
    // 0.354; i = 4 is the equator, with height and radius 0.5.
    result.push_back({(1 - std::cos(angle)) * 0.5f, std::sin(angle) * 0.5f});
  }
  return result;
}

std::shared_ptr<const Mesh> MakeBox() {
  MeshBuilder builder;
  builder.Box({0, 0, 0}, {1, 1, 1});
  return builder.Build("box");
}

std::shared_ptr<const Mesh> MakeSphere() {
  MeshBuilder builder;
  builder.Revolve({0, -0.5f, 0}, 1, SphereRings(8, 0, kPi), kSegments, Color::White());
  return builder.Build("sphere");
}

std::shared_ptr<const Mesh> MakeCapsule() {
  // Two hemispheres of radius 0.5 joined by a 1 m cylinder: 2 m from end to end.
  std::vector<MeshBuilder::Ring> rings;
  const int steps = 4;
  for (int i = 0; i <= steps; ++i) {
    float angle = kPi / 2 * i / steps;
    // Heights are worked out in metres and halved, as the revolve is 2 m tall. The lower
    // hemisphere ends at height 0.25 with radius 0.5.
    rings.push_back({(0.5f - 0.5f * std::cos(angle)) / 2, 0.5f * std::sin(angle)});
  }
  for (int i = 0; i <= steps; ++i) {
    float angle = kPi / 2 * i / steps;
    // The upper hemisphere starts at 0.75 with radius 0.5, so the gap from 0.25 to 0.75 becomes
    // the straight 1 m side.
    rings.push_back({(1.5f + 0.5f * std::sin(angle)) / 2, 0.5f * std::cos(angle)});
  }
  MeshBuilder builder;
  builder.Revolve({0, -1, 0}, 2, rings, kSegments, Color::White());
  return builder.Build("capsule");
}

std::shared_ptr<const Mesh> MakeCylinder() {
  MeshBuilder builder;
  builder.Revolve({0, -1, 0}, 2, {{0, 0.5f}, {1, 0.5f}}, kSegments, Color::White());
  return builder.Build("cylinder");
}

std::shared_ptr<const Mesh> MakeCone() {
  MeshBuilder builder;
  // The zero radius at the top closes the cone to a point, so only the base is capped.
  builder.Revolve({0, -0.5f, 0}, 1, {{0, 0.5f}, {1, 0}}, kSegments, Color::White());
  return builder.Build("cone");
}

std::shared_ptr<const Mesh> MakePlane() {
  MeshBuilder builder;
  // The inside point lies below the square, which turns its front upwards.
  builder.OutwardQuad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, -1, 0});
  return builder.Build("plane");
}

std::shared_ptr<const Mesh> MakeQuad() {
  MeshBuilder builder;
  // The inside point on the +Z side makes the quad face -Z. The corners start bottom-left as seen
  // from there, so a texture appears upright.
  builder.OutwardQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1});
  return builder.Build("quad");
}

const Color kBark{0.43f, 0.3f, 0.19f, 1};

std::shared_ptr<const Mesh> MakePine() {
  MeshBuilder builder;
  builder.Revolve({0, 0, 0}, 1.3f, {{0, 0.2f}, {1, 0.14f}}, 6, kBark);
  // Jitter affects only the faces that follow, so the trunk keeps an even colour and the needles
  // vary.
  builder.SetFaceJitter(0.1f);
  const Color needles{0.18f, 0.4f, 0.22f, 1};
  // The three tiers span 0.9 to 3.2, 2.0 to 4.0 and 3.0 to 4.8 m. They overlap so that no gap
  // shows between them, and the lowest hides the trunk's top at 1.3 m.
  builder.Revolve({0, 0.9f, 0}, 2.3f, {{0, 1.45f}, {1, 0}}, 7, needles);
  builder.Revolve({0, 2.0f, 0}, 2.0f, {{0, 1.1f}, {1, 0}}, 7, needles, 25);
  builder.Revolve({0, 3.0f, 0}, 1.8f, {{0, 0.75f}, {1, 0}}, 7, needles, 50);
  return builder.Build("tree_pine");
}

std::shared_ptr<const Mesh> MakeBroadleaf() {
  MeshBuilder builder;
  builder.Revolve({0, 0, 0}, 2.2f, {{0, 0.24f}, {1, 0.16f}}, 6, kBark);
  builder.SetFaceJitter(0.12f);
  // The main crown reaches down to about 1.85 m, below the trunk's top at 2.2 m, so the two stay
  // joined.
  builder.Icosphere({0, 3.3f, 0}, {1.7f, 1.45f, 1.7f}, 1, {0.36f, 0.56f, 0.2f, 1});
  builder.Icosphere({0.6f, 4.2f, -0.3f}, {0.9f, 0.8f, 0.9f}, 0, {0.4f, 0.6f, 0.22f, 1});
  return builder.Build("tree_broadleaf");
}

std::shared_ptr<const Mesh> MakeBush() {
  MeshBuilder builder;
  builder.SetFaceJitter(0.12f);
  // The centre is slightly lower than the vertical radius, so the bush sinks about 0.05 m into the
  // ground instead of hovering.
  builder.Icosphere({0, 0.55f, 0}, {0.9f, 0.6f, 0.9f}, 1, {0.3f, 0.5f, 0.2f, 1});
  return builder.Build("tree_bush");
}

const std::map<std::string, std::function<std::shared_ptr<const Mesh>()>, std::less<>>& Makers() {
  // The transparent comparator std::less<> lets Primitive search by string_view without building a
  // string first.
  static const std::map<std::string, std::function<std::shared_ptr<const Mesh>()>, std::less<>> makers = {
      {"box", MakeBox},         {"sphere", MakeSphere}, {"capsule", MakeCapsule},
      {"cylinder", MakeCylinder}, {"cone", MakeCone},     {"plane", MakePlane},
      {"quad", MakeQuad},       {"tree_pine", MakePine}, {"tree_broadleaf", MakeBroadleaf},
      {"tree_bush", MakeBush},
  };
  return makers;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Primitive(std::string_view name) {
  // The cache holds a reference to each mesh, so a primitive stays alive after its last user lets
  // go. Unknown names are not stored.
  static std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  auto maker = Makers().find(name);
  if (maker == Makers().end()) return nullptr;
  auto mesh = maker->second();
  made.emplace(std::string(name), mesh);
  return mesh;
}

const std::vector<std::string>& Mesh::PrimitiveNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> result;
    // The map is sorted by key, so the names come out alphabetically, from "box" to "tree_pine".
    for (const auto& [name, maker] : Makers()) result.push_back(name);
    return result;
  }();
  return names;
}

}  // namespace morkel
