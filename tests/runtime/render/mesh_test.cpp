// mesh_test.cpp: the procedural primitives: sizes, outward faces and the winding rule.
#include "runtime/core/core.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

// Reads the built-in meshes back as vertices, indices and bounds and compares them with known
// geometry. One parameterised test runs over a table of closed solids and rebuilds each face
// normal from its triangle; plainer tests take the flat shapes, the trees and the packing of
// vertex colours. The last one goes through a Runtime instead, where a renderer loaded from scene
// text looks its mesh up by name.
struct PrimitiveCase {
  const char* name;
  Vec3 min;
  Vec3 max;
  bool convex;  // every face points away from the centre
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PrimitiveCase. Without it a failing case would print as raw bytes.
void PrintTo(const PrimitiveCase& shape, std::ostream* out) { *out << shape.name; }

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, HasItsSizeAndFacesOutwards) {
  const PrimitiveCase& shape = GetParam();
  auto mesh = Mesh::Primitive(shape.name);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->Name(), shape.name);
  const Bounds& bounds = mesh->GetBounds();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(bounds.min[axis], shape.min[axis], 1e-4f) << "axis " << axis;
    EXPECT_NEAR(bounds.max[axis], shape.max[axis], 1e-4f) << "axis " << axis;
  }
  ASSERT_EQ(mesh->Indices().size() % 3, 0u);
  // An empty index list passes the check above, and the loop below would then test nothing.
  ASSERT_GT(mesh->TriangleCount(), 0u);
  Vec3 centre = bounds.Center();
  const auto& vertices = mesh->Vertices();
  for (size_t i = 0; i < mesh->Indices().size(); i += 3) {
    const MeshVertex& a = vertices[mesh->Indices()[i]];
    const MeshVertex& b = vertices[mesh->Indices()[i + 1]];
    const MeshVertex& c = vertices[mesh->Indices()[i + 2]];
    // Flat shading: one face normal per triangle, and it follows the winding rule.
    Vec3 face = Normalized(Cross(b.position - a.position, c.position - a.position));
    // Both are unit vectors, so a triangle wound the wrong way gives a distance of about 2, not 0.
    EXPECT_LT(Distance(face, a.normal), 1e-3f) << "triangle " << i / 3;
    EXPECT_EQ(a.normal, b.normal);
    EXPECT_EQ(a.normal, c.normal);
    if (shape.convex) {
      Vec3 middle = (a.position + b.position + c.position) / 3.0f;
      // On the top of the box the middle lies 0.5 above the centre and the normal is +Y, so the
      // product is 0.5; an inward face gives a negative one.
      EXPECT_GT(Dot(face, middle - centre), 0) << "triangle " << i / 3 << " faces inwards";
    }
  }
}

// The last argument turns the shape's name into the test's suffix, so names here must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, PrimitiveTest,
                         ::testing::Values(PrimitiveCase{"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
                                           PrimitiveCase{"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
                                           PrimitiveCase{"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
                                           PrimitiveCase{"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
                                           PrimitiveCase{"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshTest, PlaneFacesUpAndQuadFacesTheViewerLookingForward) {
  auto plane = Mesh::Primitive("plane");
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->GetBounds().min, Vec3(-5, 0, -5));
  EXPECT_EQ(plane->GetBounds().max, Vec3(5, 0, 5));
  for (const MeshVertex& vertex : plane->Vertices()) EXPECT_EQ(vertex.normal, Vec3(0, 1, 0));
  auto quad = Mesh::Primitive("quad");
  ASSERT_NE(quad, nullptr);
  // A viewer looking along +Z sees faces whose normal points back along -Z.
  for (const MeshVertex& vertex : quad->Vertices()) EXPECT_EQ(vertex.normal, Vec3(0, 0, -1));
}

TEST(MeshTest, TreesStandOnTheOriginAndNamesAreShared) {
  for (const char* name : {"tree_pine", "tree_broadleaf", "tree_bush"}) {
    auto tree = Mesh::Primitive(name);
    ASSERT_NE(tree, nullptr) << name;
    // Sunk a little at most, so that they stand on sloping ground.
    EXPECT_LE(tree->GetBounds().min.y, 0.01f) << name;
    EXPECT_GT(tree->GetBounds().min.y, -0.1f) << name;
    EXPECT_GT(tree->GetBounds().max.y, 0.5f) << name;
  }
  // This compares pointers: asking twice for a name must return the same mesh object.
  EXPECT_EQ(Mesh::Primitive("box"), Mesh::Primitive("box"));
  EXPECT_EQ(Mesh::Primitive("teapot"), nullptr);
  // Five solids from the table, plane, quad and three trees; a new primitive changes this number.
  EXPECT_EQ(Mesh::PrimitiveNames().size(), 10u);
}

TEST(MeshTest, ColoursPackRedInTheLowestByte) {
  EXPECT_EQ(PackColor(Color(1, 0, 0, 1)), 0xFF0000FFu);
  EXPECT_EQ(PackColor(Color(0, 0, 1, 0)), 0x00FF0000u);
  // 2 clamps to 255 and -1 to 0, while 0.5 * 255 = 127.5 rounds up to 128, which is 0x80 in the
  // blue byte.
  EXPECT_EQ(PackColor(Color(2, -1, 0.5f, 1)), 0xFF8000FFu) << "clamped, halves rounded";
  EXPECT_EQ(UnpackColor(PackColor(Color(0.2f, 0.4f, 0.6f, 0.8f))), Color(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 204 / 255.0f));
}

TEST(MeshTest, AnUnknownMeshNameIsReportedOnceAndDrawsNothing) {
  Runtime runtime({.name = "mesh", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  ASSERT_TRUE(runtime.LoadSceneFromText("m", R"({"objects": [
    {"name": "Thing", "components": [{"type": "MeshRenderer", "mesh": "teapot",
      "material": {"color": "#FF0000", "lit": false}}]}]})"));
  auto* renderer = runtime.FindObjectOfType<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetMesh(), nullptr);
  EXPECT_EQ(renderer->GetMesh(), nullptr);
  // GetMesh failed twice above, yet only the first failure may reach the log.
  EXPECT_EQ(runtime.GetLog().Count("unknown mesh 'teapot'"), 1u);
  EXPECT_FALSE(renderer->GetMaterial().lit);
  EXPECT_EQ(renderer->GetMaterial().color, Color(1, 0, 0, 1));
  renderer->SetMeshName("sphere");
  EXPECT_EQ(renderer->GetMesh(), Mesh::Primitive("sphere"));
}

}  // namespace
}  // namespace morkel
