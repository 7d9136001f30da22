// terrain.h: a drawn heightfield terrain: the ground and trees of Heightfield with its look (colours by
// height and slope) and its surface mesh; it is drawn while enabled.
#pragma once

#include "runtime/render/mesh.h"
#include "runtime/terrain/heightfield.h"

#include <memory>

namespace morkel {

class Terrain : public Heightfield {
  MORKEL_COMPONENT(Terrain, Heightfield)

 public:
  // The first enabled terrain on an active object (in the order they were enabled); nullptr when none.
  static Terrain* Active();

  // Renderer side: the surface mesh in terrain-local space, rebuilt after the heights change.
  std::shared_ptr<const Mesh> SurfaceMesh() const;

  void VisitFields(FieldVisitor& visitor) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Color SurfaceColor(float height, float slopeDegrees, Vec3 localCentre) const;

  Color sandColor_{0.78f, 0.72f, 0.52f, 1};
  Color grassColor_{0.37f, 0.55f, 0.25f, 1};
  Color grassColor2_{0.5f, 0.58f, 0.28f, 1};
  Color rockColor_{0.52f, 0.49f, 0.45f, 1};
  Color snowColor_{0.93f, 0.95f, 0.97f, 1};
  float sandHeight_ = 0.05f;
  float rockSlope_ = 40;      // degrees

  mutable Transient<std::shared_ptr<const Mesh>> mesh_;
  mutable Transient<uint64_t> meshVersion_;
};

}  // namespace morkel
