// mesh_renderer.h: what is drawn: the Renderer base (enabled per object, layer from the object, found
// by "every renderer under this object") and MeshRenderer, a mesh with a material.
//
// An object whose world scale is zero on any axis is not drawn (a view model hidden by a zero scale).
#pragma once

#include "runtime/core/component.h"
#include "runtime/render/mesh.h"
#include "runtime/render/texture.h"

#include <memory>
#include <string>

namespace morkel {

// The surface of a mesh. Its colour is colour x vertex colour (unless vertexColors is off) x texture.
struct Material {
  Color color = Color::White();
  std::string texture;   // image path (content-relative), or "" for none
  Vec2 tiling{1, 1};     // texture repeats across the mesh's uv range
  bool lit = true;       // sun and ambient light; off: the colour as it is (still fogged)
  bool vertexColors = true;
  Color emissive = Color::Black();  // added after lighting
  bool transparent = false;         // blended by the colour's alpha, drawn after opaque things
  bool fog = true;

  // The texture named by `texture`, loaded on first use; nullptr for none or when it cannot be read.
  std::shared_ptr<Texture> LoadedTexture() const;
  void SetTexture(std::shared_ptr<Texture> texture);  // a generated texture (keeps `texture` as a label)
  void VisitFields(FieldVisitor& visitor);

 private:
  mutable Transient<std::shared_ptr<Texture>> loaded_;
  mutable Transient<std::string> loadedFor_;
};

class Renderer : public Component {
  MORKEL_ABSTRACT_COMPONENT(Renderer, Component)

 public:
  bool CastShadows() const { return castShadows_; }
  void SetCastShadows(bool cast) { castShadows_ = cast; }
  // Local-space bounds of what is drawn, for culling.
  virtual Bounds LocalBounds() const = 0;
  // Derived classes that override these call the base versions (they register the renderer).
  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& visitor) override;

 private:
  bool castShadows_ = true;
};

class MeshRenderer : public Renderer {
  MORKEL_COMPONENT(MeshRenderer, Renderer)

 public:
  // The mesh named by the "mesh" field (a primitive name), or one set in code; nullptr when none.
  std::shared_ptr<const Mesh> GetMesh() const;
  void SetMesh(std::shared_ptr<const Mesh> mesh);
  // Names a primitive ("box", "sphere" ...); an unknown name is logged and draws nothing.
  void SetMeshName(const std::string& name);
  const std::string& MeshName() const { return meshName_; }
  Material& GetMaterial() { return material_; }
  const Material& GetMaterial() const { return material_; }
  Bounds LocalBounds() const override;

  void VisitFields(FieldVisitor& visitor) override;

 private:
  std::string meshName_;
  Material material_;
  std::shared_ptr<const Mesh> mesh_;  // shared, immutable: copies may share it
  mutable Transient<bool> reported_;
};

}  // namespace morkel
