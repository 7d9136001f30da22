// terrain_test.cpp: terrain heights, sampling on the drawn triangles, noise, trees and the surface mesh.
#include "runtime/core/core.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

// Checks Terrain without drawing it: heights set directly or made from noise, sampling between
// them, scattered trees and the surface mesh. Heights are stored as fractions from 0 to 1 and
// become metres through the terrain's size, while its position shifts the results into world
// space. MakeTerrain builds a bare terrain for tests that set their own data; the noise and
// scattering tests load one from scene text. Version counters and the kept mesh are compared
// before and after a change.
class TerrainTest : public ::testing::Test {
 protected:
  Terrain& MakeTerrain(Vec3 position = {0, 0, 0}) {
    GameObject& object = runtime_.CreateGameObject("terrain");
    object.GetTransform().SetPosition(position);
    return object.AddComponent<Terrain>();
  }

  Runtime runtime_{{.name = "terrain", .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

TEST_F(TerrainTest, SampleHeightFollowsTheTwoTrianglesOfACell) {
  Terrain& terrain = MakeTerrain({10, 2, 20});
  // The y size scales the heights, so a stored 0.5 stands 5 m high and a stored 1 stands 10 m
  // high.
  terrain.SetSize({4, 10, 4});
  // 3 x 3 samples: cells 2 m wide. Heights by (x, z): only (1, 0) and (1, 1) are raised.
  ASSERT_TRUE(terrain.SetHeights(3, {0, 0.5f, 0, 0, 1, 0, 0, 0, 0}));
  struct Case {
    Vec2 local;  // metres from the terrain's corner
    float height;
  };
  // Point (1.5, 0.5) lies below the diagonal: half of the 5 m corner plus a quarter of the 10 m
  // corner gives 5. Point (0.5, 1.5) lies above it, where only the 10 m corner counts, by a
  // quarter: 2.5. The last two points lie outside and take the height of the nearest edge.
  for (const Case& c : std::initializer_list<Case>{
           {{0, 0}, 0},      {{2, 0}, 5},     {{2, 2}, 10},   {{1, 0}, 2.5f},
           // The cell from (0, 0) to (2, 2) splits along its diagonal: below it (x > z) the triangle
           // (0,0)-(2,0)-(2,2), above it (0,0)-(2,2)-(0,2).
           {{1.5f, 0.5f}, 0.75f * 5 + 0.25f * 5}, {{0.5f, 1.5f}, 0.25f * 10},
           {{-5, -5}, 0},    {{9, 1}, 0}}) {
    // The y of 100 plays no part in the result; only x and z, less the terrain's corner, choose
    // the cell.
    Vec3 world(10 + c.local.x, 100, 20 + c.local.y);
    EXPECT_NEAR(terrain.SampleHeight(world), c.height, 1e-4f) << c.local.x << ", " << c.local.y;
    // SampleHeight is relative to the terrain, while SurfaceY adds the terrain's own y of 2.
    EXPECT_NEAR(terrain.SurfaceY(world), 2 + c.height, 1e-4f);
  }
  // This is local (0.5, 1.5), in the upper triangle, where the height climbs 10 m over 2 m of x.
  // The normal therefore leans towards -X.
  Vec3 normal = terrain.SurfaceNormal({10.5f, 0, 21.5f});
  EXPECT_NEAR(Magnitude(normal), 1, 1e-5f);
  EXPECT_GT(normal.y, 0);
  EXPECT_LT(normal.x, 0) << "the ground rises towards +X there";
}

TEST_F(TerrainTest, BadHeightsAreRefusedAndValuesClamped) {
  Terrain& terrain = MakeTerrain();
  uint64_t version = terrain.HeightsVersion();
  EXPECT_FALSE(terrain.SetHeights(3, {0, 1}));
  // One value does fill a 1 x 1 grid, but such a grid has no cell, and it is refused too.
  EXPECT_FALSE(terrain.SetHeights(1, {0}));
  EXPECT_TRUE(runtime_.GetLog().Contains("do not fill a 3 x 3 grid"));
  // -1 rises to 0, 2 drops to 1, NaN becomes 0 and 0.5 is kept.
  ASSERT_TRUE(terrain.SetHeights(2, {-1, 2, std::numeric_limits<float>::quiet_NaN(), 0.5f}));
  EXPECT_EQ(terrain.Heights(), (std::vector<float>{0, 1, 0, 0.5f}));
  EXPECT_GT(terrain.HeightsVersion(), version);
  // (-3, 7) clamps to (0, 1), the third value, and (5, 5) clamps to (1, 1), the last.
  EXPECT_EQ(terrain.HeightAt(-3, 7), 0) << "indices clamp to the grid";
  EXPECT_EQ(terrain.HeightAt(5, 5), 0.5f);
}

TEST_F(TerrainTest, NoiseHeightsAreTheSameForTheSameSeedAndFlattenTheCentre) {
  const char* scene = R"({"objects": [
    {"name": "A", "components": [{"type": "Terrain", "resolution": 33, "size": [100, 20, 100], "noiseSeed": 4,
      "flattenRadius": 10, "flattenHeight": 0.3}]},
    {"name": "B", "components": [{"type": "Terrain", "resolution": 33, "size": [100, 20, 100], "noiseSeed": 4,
      "flattenRadius": 10, "flattenHeight": 0.3}]},
    {"name": "C", "components": [{"type": "Terrain", "resolution": 33, "size": [100, 20, 100], "noiseSeed": 5}]}]})";
  ASSERT_TRUE(runtime_.LoadSceneFromText("t", scene));
  auto terrains = runtime_.FindObjectsOfType<Terrain>();
  ASSERT_EQ(terrains.size(), 3u);
  EXPECT_EQ(terrains[0]->Heights(), terrains[1]->Heights());
  EXPECT_NE(terrains[0]->Heights(), terrains[2]->Heights());
  EXPECT_EQ(terrains[0]->Heights().size(), 33u * 33u);
  // (50, 50) is the middle of the 100 m square, and flattenHeight 0.3 of the 20 m height is 6 m.
  EXPECT_NEAR(terrains[0]->SampleHeight({50, 0, 50}), 6, 1e-4f) << "the centre is levelled";
  // Both start at the wrong end of the 0 to 1 range, so the first heights replace them.
  float low = 1, high = 0;
  for (float height : terrains[2]->Heights()) {
    low = std::min(low, height);
    high = std::max(high, height);
  }
  EXPECT_GT(high - low, 0.2f) << "noise makes hills";
  EXPECT_EQ(Terrain::Active(), terrains[0]);
}

TEST_F(TerrainTest, ScatteredTreesAreRepeatableAndStayOffSteepGround) {
  const char* scene = R"({"objects": [
    {"name": "T", "components": [{"type": "Terrain", "resolution": 65, "size": [200, 60, 200], "noiseSeed": 9,
      "treeCount": 80, "treeSeed": 3, "treeMaxSlope": 20, "treeMinHeight": 0.1}]}]})";
  ASSERT_TRUE(runtime_.LoadSceneFromText("t", scene));
  Terrain* terrain = Terrain::Active();
  ASSERT_NE(terrain, nullptr);
  const auto& trees = terrain->TreeInstances();
  // Fewer than the 80 trees asked for is accepted, since the slope and height limits can rule
  // places out.
  ASSERT_GT(trees.size(), 40u);
  for (const TreeInstance& tree : trees) {
    Vec3 world = terrain->TreeWorldPosition(tree);
    EXPECT_NEAR(world.y, terrain->SurfaceY(world), 1e-3f) << "on the ground";
    // The limit is 20 degrees; the extra 0.01 allows for rounding in the angle.
    EXPECT_LE(Angle(terrain->SurfaceNormal(world), Vector3::up), 20.01f);
    EXPECT_GE(tree.position.y, 0.1f);
    EXPECT_LT(tree.prototypeIndex, static_cast<int>(terrain->TreePrototypes().size()));
  }
  Runtime other({.name = "other", .captureLog = true, .echoLog = false});
  // Makes `other` the current runtime, so Terrain::Active() below finds its terrain. `trees` still
  // refers to the first runtime's list, which stays alive.
  RuntimeScope scope(other);
  ASSERT_TRUE(other.LoadSceneFromText("t", scene));
  EXPECT_EQ(Terrain::Active()->TreeInstances(), trees);
}

TEST_F(TerrainTest, ReplacingTheTreesBumpsTheirVersion) {
  Terrain& terrain = MakeTerrain({-10, 0, -10});
  terrain.SetSize({20, 5, 40});
  uint64_t version = terrain.TreesVersion();
  TreeInstance tree;
  // Tree positions are fractions of the size: x is -10 + 0.5 * 20 = 0, y is 0.2 * 5 = 1 and z is
  // -10 + 0.25 * 40 = 0.
  tree.position = {0.5f, 0.2f, 0.25f};
  terrain.SetTreeInstances({tree});
  EXPECT_GT(terrain.TreesVersion(), version);
  ASSERT_EQ(terrain.TreeInstances().size(), 1u);
  EXPECT_EQ(terrain.TreeWorldPosition(tree), Vec3(0, 1, 0));
}

TEST_F(TerrainTest, TheSurfaceMeshHasTwoUpwardTrianglesPerCell) {
  Terrain& terrain = MakeTerrain();
  terrain.SetSize({10, 4, 10});
  // 4 x 4 samples make 3 x 3 cells, hence 18 triangles. Each height is 0.25 * 4 = 1 m, and on flat
  // ground the normals point straight up.
  ASSERT_TRUE(terrain.SetHeights(4, std::vector<float>(16, 0.25f)));
  auto mesh = terrain.SurfaceMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->TriangleCount(), 2u * 3 * 3);
  for (const MeshVertex& vertex : mesh->Vertices()) {
    EXPECT_NEAR(vertex.normal.y, 1, 1e-5f);
    EXPECT_NEAR(vertex.position.y, 1, 1e-5f);
  }
  EXPECT_EQ(terrain.SurfaceMesh(), mesh) << "kept until the heights change";
  ASSERT_TRUE(terrain.SetHeights(2, {0, 0, 0, 1}));
  EXPECT_NE(terrain.SurfaceMesh(), mesh);
  EXPECT_EQ(terrain.SurfaceMesh()->TriangleCount(), 2u);
}

}  // namespace
}  // namespace morkel
