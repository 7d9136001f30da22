// terrain.cpp: the drawn terrain: its flat-shaded surface mesh coloured by height and slope.
#include "runtime/render/terrain.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/render/render_world.h"

#include <stb_perlin.h>

#include <array>
#include <cmath>

namespace morkel {

// Turns the heightfield into a coloured triangle mesh and lists the terrain in its runtime's
// RenderWorld between OnEnable and OnDisable. Active reads the front of that list. SurfaceMesh
// gives each triangle one colour from SurfaceColor and keeps the result until the heights version
// moves on.
MORKEL_REGISTER_COMPONENT(Terrain);

Terrain* Terrain::Active() {
  RenderWorld* world = RenderWorld::FindCurrent();
  return world && !world->terrains.empty() ? world->terrains.front() : nullptr;
}

// Takes height as a fraction of size_.y, and the order of tests decides overlaps. Snow holds up to
// 10 degrees past rockSlope_, so to 50 with the default 40, and steep shores are rock before sand
// is considered. Below the limit grass takes on rock gradually: at 36 degrees (36 - 32) / 16 =
// 0.25. With sandHeight_ 0.05, sand blends into grass between 0.05 and 0.075.
Color Terrain::SurfaceColor(float height, float slopeDegrees, Vec3 localCentre) const {
  if (height > snowHeight_ && slopeDegrees < rockSlope_ + 10) return snowColor_;
  if (slopeDegrees > rockSlope_) return rockColor_;
  float patches = stb_perlin_noise3(localCentre.x / 23.0f, 5.5f, localCentre.z / 23.0f, 0, 0, 0);
  Color grass = Lerp(grassColor_, grassColor2_, Clamp01(patches * 1.5f + 0.5f));
  if (slopeDegrees > rockSlope_ - 8) grass = Lerp(grass, rockColor_, (slopeDegrees - rockSlope_ + 8) / 16);
  if (height < sandHeight_) return sandColor_;
  if (height < sandHeight_ * 1.5f) return Lerp(sandColor_, grass, (height - sandHeight_) / (sandHeight_ * 0.5f));
  return grass;
}

std::shared_ptr<const Mesh> Terrain::SurfaceMesh() const {
  EnsureHeights();
  if (*mesh_ && *meshVersion_ == *heightsVersion_) return *mesh_;
  int n = resolution_;
  // A grid of n points has n - 1 cells along each side, so the last point lands exactly on the
  // terrain's edge.
  float cellX = size_.x / (n - 1), cellZ = size_.z / (n - 1);
  auto corner = [&](int x, int z) { return Vec3(x * cellX, HeightAt(x, z) * size_.y, z * cellZ); };
  MeshBuilder builder;
  builder.SetFaceJitter(0.035f);
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      Vec3 a = corner(x, z), b = corner(x + 1, z), c = corner(x + 1, z + 1), d = corner(x, z + 1);
      for (const auto& [p, q, r] : {std::array<Vec3, 3>{a, b, c}, std::array<Vec3, 3>{a, c, d}}) {
        Vec3 centre = (p + q + r) / 3.0f;
        Vec3 normal = Normalized(Cross(q - p, r - p));
        // With this corner order the cross product of level ground points down, which would read
        // as 180 degrees; flipping it keeps the slope between 0 and 90.
        float slope = Angle(normal.y < 0 ? -normal : normal, Vector3::up);
        // The lower bound avoids a division by zero on a terrain with no height.
        Color color = SurfaceColor(centre.y / std::max(size_.y, 0.01f), slope, centre);
        builder.OutwardTriangle(p, q, r, centre - Vec3(0, 1, 0), color, {p.x / size_.x, p.z / size_.z},
                                {q.x / size_.x, q.z / size_.z}, {r.x / size_.x, r.z / size_.z});
      }
    }
  *mesh_ = builder.Build("terrain");
  *meshVersion_ = *heightsVersion_;
  return *mesh_;
}

void Terrain::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("sandColor", sandColor_);
  visitor.Field("grassColor", grassColor_);
  visitor.Field("grassColor2", grassColor2_);
  visitor.Field("rockColor", rockColor_);
  visitor.Field("snowColor", snowColor_);
  visitor.Field("sandHeight", sandHeight_);
  visitor.Field("snowHeight", snowHeight_);
  visitor.Field("rockSlope", rockSlope_);
  VisitTreeFields(visitor);
}

void Terrain::OnEnable() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) RenderWorld::Add(RenderWorld::Of(*runtime).terrains, this);
}

void Terrain::OnDisable() {
  // Find can return null, and then there is no list to leave.
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (RenderWorld* world = RenderWorld::Find(*runtime)) RenderWorld::Remove(world->terrains, this);
}

}  // namespace morkel
