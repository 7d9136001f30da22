// mesh_renderer.cpp: renderer registration, materials and mesh look-up.
#include "runtime/render/mesh_renderer.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/render/render_world.h"

namespace morkel {

// Keeps enabled renderers listed in their runtime's RenderWorld and turns the mesh and texture
// names given by content into shared objects on demand. Loading fields only stores names; GetMesh
// and LoadedTexture resolve them when asked, and LocalBounds goes through GetMesh. A mesh set in
// code wins over the name until a different name arrives.
MORKEL_DEFINE_MESSAGES(Renderer);
MORKEL_REGISTER_COMPONENT(MeshRenderer);

std::shared_ptr<Texture> Material::LoadedTexture() const {
  // With no path, a texture is returned only if SetTexture stored it while the path was empty too;
  // one loaded for an earlier path is not shown after the path is cleared.
  if (texture.empty()) return *loaded_ && loadedFor_->empty() ? *loaded_ : nullptr;
  // The path is recorded whatever Load returns, so an image that cannot be read is tried once and
  // not at every call.
  if (*loadedFor_ != texture) {
    *loadedFor_ = texture;
    *loaded_ = Texture::Load(texture);
  }
  return *loaded_;
}

// Recording the current path makes LoadedTexture take the given texture as that path's result;
// changing `texture` to another path later replaces it.
void Material::SetTexture(std::shared_ptr<Texture> given) {
  *loaded_ = std::move(given);
  *loadedFor_ = texture;
}

void Material::VisitFields(FieldVisitor& visitor) {
  visitor.Field("color", color);
  visitor.Field("texture", texture);
  visitor.Field("tiling", tiling);
  visitor.Field("lit", lit);
  visitor.Field("vertexColors", vertexColors);
  visitor.Field("emissive", emissive);
  visitor.Field("transparent", transparent);
  visitor.Field("fog", fog);
}

void Renderer::OnEnable() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) RenderWorld::Add(RenderWorld::Of(*runtime).renderers, this);
}

void Renderer::OnDisable() {
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (RenderWorld* world = RenderWorld::Find(*runtime)) RenderWorld::Remove(world->renderers, this);
}

void Renderer::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("castShadows", castShadows_);
}

std::shared_ptr<const Mesh> MeshRenderer::GetMesh() const {
  if (mesh_ || meshName_.empty()) return mesh_;
  auto primitive = Mesh::Primitive(meshName_);
  // The flag limits the log to one message per naming, since GetMesh may be called again and
  // again; SetMeshName clears it.
  if (!primitive && !*reported_) {
    *reported_ = true;
    LogError("MeshRenderer on '" + Name() + "': unknown mesh '" + meshName_ + "'");
  }
  return primitive;
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh) {
  mesh_ = std::move(mesh);
  // A null mesh must clear the name as well, or GetMesh would fall back to the old primitive.
  meshName_ = mesh_ ? mesh_->Name() : "";
}

void MeshRenderer::SetMeshName(const std::string& name) {
  mesh_ = nullptr;
  meshName_ = name;
  *reported_ = false;
}

Bounds MeshRenderer::LocalBounds() const {
  auto mesh = GetMesh();
  return mesh ? mesh->GetBounds() : Bounds{};
}

void MeshRenderer::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  std::string name = meshName_;
  visitor.Field("mesh", name);
  // SetMeshName drops a mesh set in code, so it runs only when the visitor really changed the
  // name.
  if (name != meshName_) SetMeshName(name);
  visitor.Field("material", material_);
}

}  // namespace morkel
