// nav_mesh_test.cpp: what the bake takes from the world, path queries on the baked mesh, and the cache
// of baked meshes with its damaged and foreign files.
#include "runtime/nav/nav_cache.h"
#include "runtime/nav/nav_geometry.h"
#include "runtime/physics/physics.h"
#include "tests/runtime/nav/nav_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace morkel::test {
namespace {

// Counts the triangles gathered from different scene objects, asks the baked mesh for paths, and
// bakes repeatedly against a folder on disk. The mesh belongs to a service of the runtime and is
// baked when first needed, by EnsureBaked or by a path query, so objects must be placed before
// that or followed by Rebake. Loading a scene discards it. The cache tests build a new runtime for
// every bake, which leaves the files in the folder as the only thing carried from one bake to the
// next.
struct GatherCase {
  const char* name;
  std::function<void(Runtime&)> place;
  int triangles;  // besides the fixture's three boxes (36)
};

TEST_F(NavTest, BakeTakesStaticCollidersAndGroundButNotMoversOrTrunks) {
  const auto box = [](Runtime& runtime, const char* name) -> BoxCollider& {
    return runtime.CreateGameObject(name).AddComponent<BoxCollider>();
  };
  // A box counts 12 triangles, two for each of its six faces. What decides is the collider
  // together with the objects it hangs on: a box under a kinematic body is taken, while one on a
  // moving body or under a character controller is not.
  const GatherCase cases[] = {
      {"a static box", [&](Runtime& r) { box(r, "Crate"); }, 12},
      {"a trigger box", [&](Runtime& r) { box(r, "Zone").SetIsTrigger(true); }, 0},
      {"a disabled box", [&](Runtime& r) { box(r, "Off").SetEnabled(false); }, 0},
      {"a box on an inactive object", [&](Runtime& r) { box(r, "Hidden").GetGameObject().SetActive(false); }, 0},
      {"a box of a moving body",
       [&](Runtime& r) { box(r, "Barrel").GetGameObject().AddComponent<Rigidbody>(); }, 0},
      {"a box under a kinematic body",
       [&](Runtime& r) {
         GameObject& door = r.CreateGameObject("Door");
         door.AddComponent<Rigidbody>().SetIsKinematic(true);
         r.CreateGameObject("Panel", &door).AddComponent<BoxCollider>();
       },
       12},
      {"a sphere and a controller",
       [&](Runtime& r) {
         r.CreateGameObject("Ball").AddComponent<SphereCollider>();
         r.CreateGameObject("Walker").AddComponent<CharacterController>();
       },
       0},
      {"the hit boxes of a character",
       [&](Runtime& r) {
         GameObject& character = r.CreateGameObject("Player");
         character.AddComponent<CharacterController>();
         r.CreateGameObject("Head", &character).AddComponent<BoxCollider>();
       },
       0},
      {"a terrain with trees",
       [&](Runtime& r) {
         TerrainCollider& terrain = r.CreateGameObject("Ground").AddComponent<TerrainCollider>();
         // Nine samples make a 3 x 3 grid, so 2 x 2 cells of two triangles give the expected 8.
         // The tree must add nothing to that.
         terrain.SetHeights(3, Vec3(10, 5, 10), std::vector<float>(9, 0.5f));
         terrain.SetTrees({TerrainTree{Vec3(0.5f, 0, 0.5f), 0.3f, 4}});
       },
       8},
  };
  // This baseline is subtracted from every count below, leaving only what the case itself added.
  const int fixture = GatherNavGeometry(runtime_).TriangleCount();
  EXPECT_EQ(fixture, 36);
  for (const GatherCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own runtime, so objects placed by earlier cases cannot add to its count.
    Runtime runtime({.name = c.name, .contentDir = NavFixtureContent(), .captureLog = true, .echoLog = false});
    RuntimeScope scope(runtime);
    ASSERT_TRUE(runtime.LoadSceneNow("NavFixture"));
    c.place(runtime);
    EXPECT_EQ(GatherNavGeometry(runtime).TriangleCount() - fixture, c.triangles);
  }
}

TEST_F(NavTest, TerrainGroundFollowsTheColliderSplit) {
  // One raised corner: the ground's two triangles per cell keep the collider's diagonal.
  TerrainCollider& terrain = runtime_.CreateGameObject("Ground").AddComponent<TerrainCollider>();
  terrain.GetTransform().SetPosition(Vec3(30, 0, 30));
  // Samples run along x first, then z, so index 2 is x 0, z 1. The diagonal leaves this raised
  // corner in just one of the two triangles; the other diagonal would put it in both and change
  // the heights between the samples.
  terrain.SetHeights(2, Vec3(4, 2, 4), {0, 0, 1, 0});  // the sample at (x 0, z 1) is high
  const NavGeometry geometry = GatherNavGeometry(runtime_);
  ASSERT_EQ(geometry.TriangleCount(), 36 + 2);
  const float* v = geometry.vertices.data();
  // The terrain's triangles are expected after the fixture's 36, at 36 and 37.
  for (int t = 36; t < 38; ++t) {
    Vec3 corner[3];
    for (int k = 0; k < 3; ++k) {
      // Each triangle is three vertex indices and each vertex three floats, so triangle 36 starts
      // at entry 108.
      const int index = geometry.triangles[t * 3 + k];
      corner[k] = Vec3(v[index * 3], v[index * 3 + 1], v[index * 3 + 2]);
    }
    // The sign of the cross product depends on the order of the corners, so this checks the
    // winding as well as the slope.
    const Vec3 normal = glm::cross(corner[1] - corner[0], corner[2] - corner[0]);
    EXPECT_GT(normal.y, 0) << "faces up";
    // Each triangle has the diagonal (30, 30) - (34, 34).
    int onDiagonal = 0;
    // Corners lie at 30 or 34 on both axes, so x equals z exactly for the two ends of the diagonal
    // and for no other corner.
    for (const Vec3& p : corner) onDiagonal += (p.x == p.z) ? 1 : 0;
    EXPECT_EQ(onDiagonal, 2);
    // The centroid lies inside the triangle, so the collider's height there matches only if both
    // surfaces split the cell the same way.
    Vec3 sampled = (corner[0] + corner[1] + corner[2]) / 3.0f;
    EXPECT_NEAR(sampled.y, terrain.SampleHeight(sampled.x, sampled.z), 1e-4f);
  }
}

TEST_F(NavTest, FindPathReportsCornersAndPartialEnds) {
  const NavMesh::Path round = Mesh().FindPath(Vec3(0, 0, -5), Vec3(0, 0, 5));
  ASSERT_TRUE(round.found);
  EXPECT_FALSE(round.partial);
  // Start, end and at least one turn at the wall's end.
  ASSERT_GE(round.corners.size(), 3u);
  EXPECT_LT(FlatDistance(round.corners.front(), Vec3(0, 0, -5)), 0.01f);
  EXPECT_LT(FlatDistance(round.corners.back(), Vec3(0, 0, 5)), 0.01f);
  EXPECT_NEAR(round.corners.back().y, 0, 0.25f);

  // An unreachable target still yields a path: found stays true, partial is set, and the last
  // corner remains on the floor, which ends at x = 10.
  const NavMesh::Path island = Mesh().FindPath(Vec3(0, 0, -5), Vec3(20, 0, 0));
  ASSERT_TRUE(island.found);
  EXPECT_TRUE(island.partial);
  EXPECT_LT(island.corners.back().x, 10);

  Vec3 onMesh;
  EXPECT_TRUE(Mesh().SamplePosition(Vec3(0, 0.5f, 3), 1, onMesh));
  // The point is 4 from the floor's edge and 3 from the island's, both beyond the search distance
  // of 1.
  EXPECT_FALSE(Mesh().SamplePosition(Vec3(14, 0, 0), 1, onMesh));  // between floor and island
}

TEST_F(NavTest, SceneLoadDropsTheMeshAndTheNextNeedBakesTheNewLevel) {
  ASSERT_TRUE(Mesh().EnsureBaked());
  EXPECT_TRUE(Mesh().FindPath(Vec3(0, 0, -5), Vec3(0, 0, 5)).found);
  ASSERT_TRUE(runtime_.LoadSceneFromText(
      "Open", R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0],
                               "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]}]})"));
  // This has to come before FindPath, which bakes again on demand.
  EXPECT_FALSE(Mesh().HasMesh());
  // No wall now: the way is straight.
  const NavMesh::Path straight = Mesh().FindPath(Vec3(0, 0, -5), Vec3(0, 0, 5));
  ASSERT_TRUE(straight.found);
  EXPECT_EQ(straight.corners.size(), 2u);
}

TEST_F(NavTest, AWallPlacedAfterTheBakeIsInTheMeshOnceRebaked) {
  ASSERT_TRUE(Mesh().EnsureBaked());
  BoxCollider& gate = runtime_.CreateGameObject("Gate").AddComponent<BoxCollider>();
  // With a width of 6 the gate spans x = 4 to 10, exactly the gap between the wall's end and the
  // floor's edge.
  gate.GetTransform().SetPosition(Vec3(7, 1, 0));
  gate.SetSize(Vec3(6, 2, 1));  // closes the way round the wall
  // The query still answers from the mesh baked before the gate existed; adding a collider does
  // not refresh it.
  EXPECT_FALSE(Mesh().FindPath(Vec3(0, 0, -5), Vec3(0, 0, 5)).partial);
  Mesh().Rebake();
  EXPECT_TRUE(Mesh().FindPath(Vec3(0, 0, -5), Vec3(0, 0, 5)).partial);
}

// The level the game is played on: every side of its edge walks to the campfire in the village.
TEST(NavForest, EveryEdgeOfTheForestReachesTheCampfire) {
  Runtime runtime({.name = "forest", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  NavMesh& mesh = runtime.Service<NavMesh>();
  mesh.SetCacheFolder("");
  ASSERT_TRUE(runtime.LoadSceneNow("Forest"));
  const Vec3 campfire(-6, 0, 12);
  for (int side = 0; side < 8; ++side) {
    SCOPED_TRACE(side);
    const float angle = static_cast<float>(side) * kPi / 4;
    Vec3 start;
    // Eight starts, 45 degrees apart on a circle of radius 175; side 2, for example, looks near
    // (0, 20, 175). The search distance of 25 leaves room for ground well below or above y = 20.
    ASSERT_TRUE(mesh.SamplePosition(Vec3(std::cos(angle) * 175, 20, std::sin(angle) * 175), 25, start));
    const NavMesh::Path path = mesh.FindPath(start, campfire);
    ASSERT_TRUE(path.found);
    EXPECT_FALSE(path.partial);
  }
}

// ---- the cache ----

class NavCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = (std::filesystem::temp_directory_path() / ("morkel_nav_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Bakes the fixture level in a fresh runtime; true when the mesh came from the cache.
  bool BakeFromCache(bool withCrate = false) {
    Runtime runtime({.name = "cache", .contentDir = NavFixtureContent(), .captureLog = true, .echoLog = false});
    RuntimeScope scope(runtime);
    runtime.Service<NavMesh>().SetCacheFolder(folder_);
    EXPECT_TRUE(runtime.LoadSceneNow("NavFixture"));
    // The crate must be added after the load and before EnsureBaked to be part of the geometry
    // that is baked.
    if (withCrate) runtime.CreateGameObject("Crate").AddComponent<BoxCollider>();
    NavMesh& mesh = runtime.Service<NavMesh>();
    EXPECT_TRUE(mesh.EnsureBaked());
    const NavMesh::Path path = mesh.FindPath(Vec3(0, 0, -5), Vec3(0, 0, 5));
    // The path is checked whether the mesh was baked or read from a file, so a cached mesh must
    // also be usable.
    EXPECT_TRUE(path.found && !path.partial);
    return mesh.LastBakeFromCache();
  }
  std::string CacheFile() const {
    // Returns whichever entry comes first, so callers use it when the folder holds a single file.
    // The folder must exist, or the iterator throws.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) return entry.path().string();
    return "";
  }

  std::string folder_;
};

TEST_F(NavCacheTest, SecondBakeOfTheSameLevelComesFromTheCache) {
  EXPECT_FALSE(BakeFromCache());
  const std::string file = CacheFile();
  EXPECT_NE(file.find("navmesh-NavFixture-"), std::string::npos) << file;
  EXPECT_TRUE(BakeFromCache());
}

struct SpoilCase {
  const char* name;
  std::function<void(std::string&)> spoil;
};

TEST_F(NavCacheTest, DamagedOrForeignFilesAreBakedAgainAndReplaced) {
  // The flipped byte and the foreign content keep the file's length, so a size check alone would
  // not catch them.
  const SpoilCase cases[] = {
      {"a flipped byte", [](std::string& bytes) { bytes[bytes.size() / 2] ^= 0x20; }},
      {"cut short", [](std::string& bytes) { bytes.resize(bytes.size() / 3); }},
      {"empty", [](std::string& bytes) { bytes.clear(); }},
      {"not ours", [](std::string& bytes) { bytes = std::string(bytes.size(), 'x'); }},
  };
  for (const SpoilCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    EXPECT_FALSE(BakeFromCache());
    const std::string file = CacheFile();
    std::string bytes;
    {
      // The inner block closes the reader before the same file is rewritten.
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    c.spoil(bytes);
    // The temporary stream is flushed and closed at the end of this statement, so the next bake
    // sees the complete damaged file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(BakeFromCache());
    EXPECT_TRUE(BakeFromCache()) << "the file was replaced";
  }
  // A file of the same level name and text but baked from another world (a crate added in code).
  EXPECT_FALSE(BakeFromCache(true));
  // The crate's bake has replaced the plain level's mesh, so the plain level misses once, stores
  // its own again, and then hits.
  EXPECT_FALSE(BakeFromCache());
  EXPECT_TRUE(BakeFromCache());
}

TEST(NavCacheFolder, FollowsXdgCacheHomeThenHome) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // The value is copied because the pointer from getenv may not survive the setenv and unsetenv
  // calls below.
  const std::string savedXdg = xdg ? xdg : "";
  setenv("XDG_CACHE_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(DefaultNavCacheFolder(), "/tmp/xdg/morkel");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(DefaultNavCacheFolder(), std::string(std::getenv("HOME")) + "/.cache/morkel");
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (xdg) setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
}

}  // namespace
}  // namespace morkel::test
