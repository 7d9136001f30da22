// render_test.cpp: pictures drawn through the offscreen driver: the sky, objects where they stand,
// left and right, fog, lighting and shadows, what is not drawn, cameras, trees, particles,
// textures, the GUI's framebuffer, screenshots, and the showcase scene.
#include "tests/runtime/render/render_fixture.h"

#include <GL/glew.h>
#include <stb_image.h>

#include <filesystem>
#include <functional>

namespace morkel {
namespace {

// Builds small scenes, draws them offscreen and compares single pixels with colours worked out
// from the settings. Each test sets up services, objects and cameras through the fixture, then
// calls Frame, which steps the runtime once and reads the picture back; a later change shows only
// in another Frame. RenderTest adds the way from a world point to its pixel, and ShowcaseTest
// reuses that on a whole scene at a larger size. If SetUp gets no GL context, the tests are
// skipped.
const Color kSky{0.2f, 0.4f, 0.8f, 1};

class RenderTest : public RenderFixture {
 protected:
  // The pixel where a world point lands, as seen by `camera` (rows from the top).
  Color PixelAt(const FrameImage& image, const Camera& camera, Vec3 world) {
    // Screen y counts up from the bottom while image rows count down from the top, hence the flip:
    // in a picture 180 high, y 0 is row 179. The point must be in view, and the colour is that of
    // whatever covers it, not necessarily of the object there.
    Vec3 screen = camera.WorldToScreenPoint(world);
    return image.At(static_cast<int>(screen.x), image.height - 1 - static_cast<int>(screen.y));
  }
  std::string TempPath(const std::string& name) {
    // The process id keeps test processes that run side by side from sharing a file. The caller
    // removes the file.
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
  }
};

TEST_F(RenderTest, WithNoCameraTheScreenIsTheSkyTint) {
  GetRuntime().Service<RenderSettings>().skyTint = Color(0.6f, 0.3f, 0.1f, 1);
  FrameImage image = Frame();
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  // Two opposite corners and the centre, so a clear that covers just part of the frame is noticed.
  for (auto [x, y] : {std::pair{0, 0}, {kWidth / 2, kHeight / 2}, {kWidth - 1, kHeight - 1}})
    EXPECT_TRUE(Near(image.At(x, y), Color(0.6f, 0.3f, 0.1f, 1))) << x << ", " << y;
}

TEST_F(RenderTest, TheSkyIsAboveAndAnObjectIsWhereItStands) {
  PlainSky(kSky);
  Camera& camera = MakeCamera();
  // Shape leaves lighting off and PlainSky starts its fog at 1000, so the material's colour
  // reaches the pixel unchanged.
  Shape("box", {0, 0, 0}, Color(0.9f, 0.1f, 0.1f, 1));
  FrameImage image = Frame();
  EXPECT_TRUE(Near(image.At(kWidth / 2, 0), kSky)) << "top row";
  EXPECT_TRUE(Near(image.At(kWidth / 2, kHeight / 2), Color(0.9f, 0.1f, 0.1f, 1))) << "centre";
  EXPECT_TRUE(Near(PixelAt(image, camera, {0, 0, 0}), Color(0.9f, 0.1f, 0.1f, 1)));
  EXPECT_EQ(Renderer().Stats().cameras, 1);
}

TEST_F(RenderTest, PlusXIsOnTheRightAndPlusYAtTheTop) {
  PlainSky(kSky);
  Camera& camera = MakeCamera();
  const Color green(0.1f, 0.8f, 0.2f, 1), yellow(0.9f, 0.9f, 0.1f, 1);
  Shape("box", {4, 0, 0}, green);
  Shape("box", {0, 2.5f, 0}, yellow);
  FrameImage image = Frame();
  EXPECT_TRUE(Near(PixelAt(image, camera, {4, 0, 0}), green));
  EXPECT_TRUE(Near(PixelAt(image, camera, {0, 2.5f, 0}), yellow));
  // The checks above find their pixels through the camera's own projection, so they could still
  // pass if that and the picture were mirrored alike. Counting columns in the raw image settles
  // which side is the right.
  int greenColumns = 0, greenOnTheRight = 0;
  for (int x = 0; x < kWidth; ++x)
    if (Near(image.At(x, kHeight / 2), green)) {
      ++greenColumns;
      greenOnTheRight += x > kWidth / 2 ? 1 : 0;
    }
  // Without this the comparison of the two counts would hold at 0 and 0.
  EXPECT_GT(greenColumns, 5);
  EXPECT_EQ(greenOnTheRight, greenColumns) << "+X shows on the right half";
  int yellowRow = -1;
  for (int y = 0; y < kHeight && yellowRow < 0; ++y)
    if (Near(image.At(kWidth / 2, y), yellow)) yellowRow = y;
  // The row stays -1 when no yellow is found, and -1 would pass the check for the upper half.
  EXPECT_GE(yellowRow, 0);
  EXPECT_LT(yellowRow, kHeight / 2) << "+Y shows in the upper half";
}

TEST_F(RenderTest, FogBlendsTowardsItsColourWithDistance) {
  RenderSettings& settings = GetRuntime().Service<RenderSettings>();
  const Color fog(0.5f, 0.5f, 0.5f, 1);
  settings.skyTint = fog;
  settings.fogColor = fog;
  settings.fogStartDistance = 0;
  settings.fogEndDistance = 100;
  // With the camera at the origin, the length of a point's position is also its distance, which is
  // what FogFactor gets below.
  Camera& camera = MakeCamera({0, 0, 0});
  camera.SetFarClipPlane(500);
  // White quads side by side (left, middle, right), each turned to face the camera.
  struct Placed {
    float distance;
    float yaw;
  };
  const Placed placed[] = {{20, -20}, {60, 0}, {90, 20}};
  // Yaw 0 is straight ahead along +Z and a positive yaw turns towards +X.
  auto pointOf = [](const Placed& p) { return Vec3(std::sin(p.yaw * kDeg2Rad), 0, std::cos(p.yaw * kDeg2Rad)) * p.distance; };
  for (const Placed& p : placed) {
    GameObject& quad = Shape("quad", pointOf(p), Color::White());
    // Scaling with distance makes the quads look equally large: 3 units wide at 20 and 13.5 at 90.
    quad.GetTransform().SetLocalScale(Vec3(p.distance, p.distance, 1) * 0.15f);
    // The quad's face points along -Z, so turning it by the yaw of its position aims it back at
    // the camera; otherwise it would be seen at a slant.
    quad.GetTransform().SetEulerAngles({0, p.yaw, 0});
  }
  struct Mode {
    FogMode mode;
    float density;
  };
  for (Mode mode : {Mode{FogMode::Linear, 0}, Mode{FogMode::Exponential, 0.02f}, Mode{FogMode::ExponentialSquared, 0.015f}}) {
    settings.fogMode = mode.mode;
    settings.fogDensity = mode.density;
    FrameImage image = Frame();
    // Above any channel value, so the nearest quad passes the comparison.
    float previous = 2;
    for (const Placed& p : placed) {
      Vec3 point = pointOf(p);
      // White fades towards the grey 0.5. Linear fog from 0 to 100 is 0.2 at distance 20, which
      // gives 0.9; at 60 it gives 0.7 and at 90 it gives 0.55.
      float expected = Lerp(1.0f, 0.5f, settings.FogFactor(Magnitude(point)));
      Color seen = PixelAt(image, camera, point);
      EXPECT_TRUE(Near(seen, Color(expected, expected, expected, 1), 0.015f))
          << FogModeName(mode.mode) << " at " << p.distance;
      EXPECT_LT(seen.r, previous) << "farther is foggier";
      previous = seen.r;
    }
  }
}

TEST_F(RenderTest, LightIsAmbientPlusSunOnTheFacesTurnedToIt) {
  RenderSettings& settings = GetRuntime().Service<RenderSettings>();
  PlainSky(kSky);
  settings.ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
  GameObject& sunObject = GetRuntime().CreateGameObject("sun");
  sunObject.GetTransform().SetEulerAngles({90, 0, 0});  // shining straight down
  Light& sun = sunObject.AddComponent<Light>();
  sun.SetColor(Color(0.5f, 0.5f, 0.5f, 1));
  // With shadows off, only the ambient and direct terms are left to add up.
  sun.SetShadows(false);
  Camera& camera = MakeCamera({0, 3, -6});
  camera.GetTransform().SetEulerAngles({25, 0, 0});
  Shape("plane", {0, 0, 0}, Color::White(), true);
  Shape("box", {0, 1, 0}, Color::White(), true);
  FrameImage image = Frame();
  // Up-facing ground: ambient at full sky weight plus the sun; a side facing the camera: ambient only,
  // at the weight of a level normal.
  EXPECT_TRUE(Near(PixelAt(image, camera, {2.5f, 0, -1}), Color(0.7f, 0.7f, 0.7f, 1)));
  // The sun shines along this upright face and adds nothing, and a level normal takes 0.8 of the
  // ambient 0.2, which makes 0.16.
  EXPECT_TRUE(Near(PixelAt(image, camera, {0, 0.8f, -0.5f}), Color(0.16f, 0.16f, 0.16f, 1)));
  // The ground now gets 0.2 + 2 * 0.5 = 1.2, which is cut to 1.
  sun.SetIntensity(2);
  image = Frame();
  EXPECT_TRUE(Near(PixelAt(image, camera, {2.5f, 0, -1}), Color(1, 1, 1, 1))) << "lit past white saturates";
}

TEST_F(RenderTest, TheSunCastsShadowsOntoTheGround) {
  RenderSettings& settings = GetRuntime().Service<RenderSettings>();
  PlainSky(kSky);
  settings.ambientLight = Color(0.3f, 0.3f, 0.3f, 1);
  GameObject& sunObject = GetRuntime().CreateGameObject("sun");
  sunObject.GetTransform().SetEulerAngles({60, 0, 0});  // down and towards +Z
  Light& sun = sunObject.AddComponent<Light>();
  sun.SetColor(Color(0.6f, 0.6f, 0.6f, 1));
  // At full strength a shadow takes away all of the sun, so the shaded ground must show exactly
  // the ambient 0.3.
  sun.SetShadowStrength(1);
  Camera& camera = MakeCamera({0, 12, -1});
  camera.GetTransform().SetEulerAngles({90, 0, 0});
  Shape("plane", {0, 0, 0}, Color::White(), true);
  GameObject& blocker = Shape("box", {0, 2, 0}, Color::White(), true);
  FrameImage image = Frame();
  EXPECT_TRUE(Renderer().Stats().shadows);
  // The box's centre is 2 above the ground, so light falling at 60 degrees carries its shadow 2 /
  // tan 60, about 1.15, along +Z. Seen from the camera, the line to that point passes the box's
  // top at z 0.71, clear of its edge at 0.5, so the box does not hide its own shadow.
  Vec3 shade(0, 0, 2 / std::tan(60 * kDeg2Rad));
  Color shadowed = PixelAt(image, camera, shade);
  Color lit = PixelAt(image, camera, {0, 0, -3});
  EXPECT_TRUE(Near(shadowed, Color(0.3f, 0.3f, 0.3f, 1), 0.03f)) << "ambient only";
  // The ground takes the sun by the sine of its elevation: 0.3 + 0.6 * 0.87 is about 0.82.
  float sunlit = 0.3f + 0.6f * std::sin(60 * kDeg2Rad);
  EXPECT_TRUE(Near(lit, Color(sunlit, sunlit, sunlit, 1), 0.02f));
  blocker.GetComponent<MeshRenderer>()->SetCastShadows(false);
  image = Frame();
  EXPECT_TRUE(Near(PixelAt(image, camera, shade), Color(sunlit, sunlit, sunlit, 1), 0.02f))
      << "a renderer may keep its shadow to itself";
}

TEST_F(RenderTest, WhatIsSwitchedOffIsNotDrawn) {
  PlainSky(kSky);
  MakeCamera();
  const Color red(0.9f, 0.1f, 0.1f, 1);
  GameObject& box = Shape("box", {0, 0, 0}, red);
  auto* renderer = box.GetComponent<MeshRenderer>();
  struct Case {
    const char* what;
    std::function<void()> off;
    std::function<void()> on;
  };
  // Each case is a pair that hides the box and brings it back, so the next one starts from a
  // visible box. A new case must undo all that it changes.
  std::vector<Case> cases = {
      {"disabled renderer", [&] { renderer->SetEnabled(false); }, [&] { renderer->SetEnabled(true); }},
      {"inactive object", [&] { box.SetActive(false); }, [&] { box.SetActive(true); }},
      {"zero scale", [&] { box.GetTransform().SetLocalScale({0, 0, 0}); },
       [&] { box.GetTransform().SetLocalScale({1, 1, 1}); }},
      {"layer outside the camera's mask", [&] { box.SetLayer(9); }, [&] { box.SetLayer(0); }},
  };
  // Clears bit 9 alone: the box is seen on layer 0 and vanishes when its case moves it to layer 9.
  Camera::Main()->SetCullingMask(~(1u << 9));
  for (const Case& c : cases) {
    c.off();
    EXPECT_TRUE(Near(Frame().At(kWidth / 2, kHeight / 2), kSky)) << c.what;
    c.on();
    // Seeing the box again shows that the sky above came from the switch and not from an empty
    // scene.
    EXPECT_TRUE(Near(Frame().At(kWidth / 2, kHeight / 2), red)) << c.what << ", switched back";
  }
}

TEST_F(RenderTest, TransparentSurfacesBlendOverWhatIsBehind) {
  PlainSky(Color(0, 0, 1, 1));
  MakeCamera();
  GameObject& glass = Shape("quad", {0, 0, -8}, Color(1, 0, 0, 0.25f));
  glass.GetComponent<MeshRenderer>()->GetMaterial().transparent = true;
  // Made after the glass, yet it must be drawn before it: blending needs the box's colour already
  // in the frame.
  Shape("box", {0, 0, 5}, Color(0, 1, 0, 1));
  FrameImage image = Frame();
  // A quarter of red plus three quarters of the green behind it.
  EXPECT_TRUE(Near(image.At(kWidth / 2, kHeight / 2), Color(0.25f, 0.75f, 0, 1))) << "over the box";
  // The box is about 15 units away and the glass only 2, so 20 pixels to the left the glass still
  // covers the sky but the box has ended.
  EXPECT_TRUE(Near(image.At(kWidth / 2 - 20, kHeight / 2), Color(0.25f, 0, 0.75f, 1))) << "over the sky";
}

TEST_F(RenderTest, BackFacesAreNotDrawn) {
  PlainSky(kSky);
  Camera& camera = MakeCamera({0, -3, 0});
  camera.GetTransform().SetEulerAngles({-90, 0, 0});  // looking up at the underside of the plane
  Shape("plane", {0, 0, 0}, Color::White());
  EXPECT_TRUE(Near(Frame().At(kWidth / 2, kHeight / 2), kSky));
  // The same plane from above: it has to appear, or the empty picture from below would prove
  // nothing.
  camera.GetTransform().SetPosition({0, 3, 0});
  camera.GetTransform().SetEulerAngles({90, 0, 0});
  EXPECT_TRUE(Near(Frame().At(kWidth / 2, kHeight / 2), Color::White()));
}

TEST_F(RenderTest, TheDeepestCameraDrawsLastInItsOwnRectangle) {
  PlainSky(kSky);
  Camera& world = MakeCamera();
  Camera& overlay = MakeCamera();
  // MakeCamera tags each camera as the main one; this leaves the tag to the world camera alone.
  overlay.GetGameObject().SetTag("Untagged");
  overlay.SetClearMode(CameraClear::Color);
  overlay.SetBackgroundColor(Color(0, 1, 0, 1));
  overlay.SetRect({0, 0, 0.5f, 1});
  overlay.SetDepth(1);
  FrameImage image = Frame();
  EXPECT_TRUE(Near(image.At(kWidth / 4, kHeight / 2), Color(0, 1, 0, 1)));
  EXPECT_TRUE(Near(image.At(3 * kWidth / 4, kHeight / 2), kSky));
  // Depth 2 now beats the overlay's 1, so the world camera comes last and its full-screen sky
  // covers the left half.
  world.SetDepth(2);
  image = Frame();
  EXPECT_TRUE(Near(image.At(kWidth / 4, kHeight / 2), kSky)) << "the sky camera now draws over it";
  EXPECT_EQ(Renderer().Stats().cameras, 2);
}

TEST_F(RenderTest, TreesFollowTheirSetAtOnce) {
  PlainSky(kSky);
  Camera& camera = MakeCamera({0, 3, -12});
  GameObject& ground = GetRuntime().CreateGameObject("terrain");
  ground.GetTransform().SetPosition({-20, 0, -20});
  Terrain& terrain = ground.AddComponent<Terrain>();
  terrain.SetSize({40, 10, 40});
  ASSERT_TRUE(terrain.SetHeights(2, {0, 0, 0, 0}));
  TreeInstance tree;
  // Tree positions are fractions of the terrain's size: 0.5 * 40 - 20 = 0 puts the tree at the
  // world origin, below the crown point.
  tree.position = {0.5f, 0, 0.5f};
  tree.heightScale = 1.5f;
  terrain.SetTreeInstances({tree});
  Vec3 crown(0, 3.5f, 0);
  Color withTree = PixelAt(Frame(), camera, crown);
  EXPECT_FALSE(Near(withTree, kSky, 0.05f)) << "the pine's crown";
  EXPECT_GT(withTree.g, withTree.r);
  terrain.SetTreeInstances({});
  // The very next frame must show sky, so nothing drawn for the old set of trees may linger.
  EXPECT_TRUE(Near(PixelAt(Frame(), camera, crown), kSky));
}

TEST_F(RenderTest, ParticlesGlowOverTheSky) {
  PlainSky(Color(0.05f, 0.05f, 0.1f, 1));
  MakeCamera({0, 0, -5});
  GameObject& effect = GetRuntime().CreateGameObject("sparks");
  ParticleSystem& particles = effect.AddComponent<ParticleSystem>();
  auto& settings = particles.GetSettings();
  settings.speed = 0;
  settings.speedRandom = 0;
  settings.size = 2;
  settings.sizeRandom = 0;
  // No emission of its own, so the single Emit below fixes the count at 1. Zero speed and radius
  // hold the particle at the origin, and equal start and end colours make its age irrelevant.
  settings.emissionRate = 0;
  settings.startColor = Color(1, 0.6f, 0.2f, 1);
  settings.endColor = Color(1, 0.6f, 0.2f, 1);
  settings.shapeRadius = 0;
  settings.additive = true;
  settings.lifetime = 10;
  particles.Emit(1);
  FrameImage image = Frame();
  Color centre = image.At(kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.r, 0.9f);
  // Additive light is summed with the sky: at full strength red saturates at 1 while blue reaches
  // only 0.2 + 0.1 = 0.3.
  EXPECT_GT(centre.r, centre.b + 0.5f);
  EXPECT_EQ(Renderer().Stats().particles, 1u);
  particles.Stop(true);
  EXPECT_TRUE(Near(Frame().At(kWidth / 2, kHeight / 2), Color(0.05f, 0.05f, 0.1f, 1)));
}

TEST_F(RenderTest, TexturesAppearUprightOnAQuad) {
  PlainSky(kSky);
  Camera& camera = MakeCamera({0, 0, -1.2f});
  GameObject& quad = Shape("quad", {0, 0, 0}, Color::White());
  // Four RGBA texels, top row first: red and green, then blue and white.
  auto texture = Texture::FromPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  ASSERT_NE(texture, nullptr);
  // Point filtering keeps the texels from mixing, so each sample below sees one pure colour.
  texture->SetPointFilter(true);
  quad.GetComponent<MeshRenderer>()->GetMaterial().SetTexture(texture);
  FrameImage image = Frame();
  EXPECT_NE(texture->GlId(), 0u);
  EXPECT_TRUE(Near(PixelAt(image, camera, {-0.25f, 0.25f, 0}), Color(1, 0, 0, 1))) << "top left";
  EXPECT_TRUE(Near(PixelAt(image, camera, {0.25f, 0.25f, 0}), Color(0, 1, 0, 1))) << "top right";
  EXPECT_TRUE(Near(PixelAt(image, camera, {-0.25f, -0.25f, 0}), Color(0, 0, 1, 1))) << "bottom left";
  EXPECT_TRUE(Near(PixelAt(image, camera, {0.25f, -0.25f, 0}), Color(1, 1, 1, 1))) << "bottom right";
}

TEST_F(RenderTest, TheGuiDrawsIntoTheFrameBetweenRenderAndEndOfFrame) {
  PlainSky(kSky);
  MakeCamera();
  GLint boundDuringGui = 0;
  // The hook runs inside Frame, while the step is in its Gui phase, and leaves the binding in a
  // local that outlives the call.
  GetRuntime().AddPhaseHook(FramePhase::Gui, [&] {
    ASSERT_TRUE(HasGlContext(GetRuntime()));
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundDuringGui);
    // The scissor limits the clear to a 10 by 10 corner. It is switched off again because it would
    // also clip later clears.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 10, 10);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  FrameImage image = Frame();
  // 0 is GL's default framebuffer, so any other value means the GUI draws into an offscreen
  // target.
  EXPECT_NE(boundDuringGui, 0) << "the frame's own framebuffer";
  EXPECT_TRUE(Near(image.At(3, kHeight - 3), Color(1, 0, 1, 1))) << "bottom-left corner, GL's origin";
  EXPECT_TRUE(Near(image.At(20, kHeight - 20), kSky));
  EXPECT_EQ(GetScreenSize(GetRuntime()), (ScreenSize{kWidth, kHeight}));
  EXPECT_EQ(GetSdlWindow(GetRuntime()), nullptr) << "offscreen has no window to share";
}

TEST_F(RenderTest, AScreenshotIsWrittenAtItsFrameAndReadsBack) {
  PlainSky(kSky);
  MakeCamera();
  Shape("sphere", {0, 0, 0}, Color(0.9f, 0.5f, 0.1f, 1));
  std::string path = TempPath("frame3.png");
  // A file left by an earlier run would break the check that nothing is written before the third
  // frame.
  std::filesystem::remove(path);
  Renderer().ScreenshotAtFrame(path, 3);
  Frame();
  Frame();
  EXPECT_FALSE(std::filesystem::exists(path));
  FrameImage third = Frame();
  ASSERT_TRUE(std::filesystem::exists(path)) << LogText();
  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  // Four channels were asked for, so the data is width * height * 4 bytes whatever the file holds.
  // The vector copies them before stb's buffer is freed.
  FrameImage read{width, height, std::vector<uint8_t>(data, data + width * height * 4)};
  stbi_image_free(data);
  // The tolerance is less than one step of 1/255, so the bytes have to match exactly.
  for (auto [x, y] : {std::pair{kWidth / 2, kHeight / 2}, {5, 5}, {kWidth - 2, kHeight / 3}})
    EXPECT_TRUE(Near(read.At(x, y), third.At(x, y), 0.002f)) << x << ", " << y;
  std::filesystem::remove(path);
  // An image without pixels and a folder that does not exist are both reported through the return
  // value.
  EXPECT_FALSE(WritePng(TempPath("none.png"), FrameImage{}));
  EXPECT_FALSE(WritePng("/no/such/folder/x.png", third));
}

class ShowcaseTest : public RenderTest {
 protected:
  static constexpr int kShowcaseWidth = 640;  // large enough for the panel's text to show
  // SetUp asks for this and derives the height from it, keeping the fixture's proportions: 640 *
  // 180 / 320 = 360.
  int ScreenWidth() const override { return kShowcaseWidth; }
};

TEST_F(ShowcaseTest, ShowsSkyTerrainItsShapesAndThePanel) {
  ASSERT_TRUE(GetRuntime().LoadSceneNow("showcase")) << LogText();
  // Twenty steps of 0.05 s let one second of game time pass before the picture is judged.
  for (int i = 0; i < 20; ++i) GetRuntime().Step(0.05);
  FrameImage image = Renderer().ReadPixels();
  ASSERT_EQ(image.width, kShowcaseWidth);
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  Color top = image.At(image.width / 2, 1);
  EXPECT_GT(top.b, top.r + 0.2f) << "blue sky overhead";
  Color ground = image.At(image.width / 2, image.height - 2);
  EXPECT_GT(ground.g, ground.b + 0.15f) << "grass in the foreground";
  auto atObject = [&](const char* name) {
    GameObject* object = GetRuntime().FindGameObject(name);
    EXPECT_NE(object, nullptr) << name;
    // A missing object is recorded as a failure and yields a default colour, so the remaining
    // objects are still looked at.
    return object ? PixelAt(image, *camera, object->GetTransform().Position()) : Color();
  };
  Color box = atObject("Red Box"), sphere = atObject("Blue Sphere"), cylinder = atObject("Green Cylinder");
  EXPECT_GT(box.r, box.g + 0.3f);
  EXPECT_GT(sphere.b, sphere.r + 0.3f);
  EXPECT_GT(cylinder.g, cylinder.r + 0.2f);
  // The canvas panel at the top left (360 x 132 of a 1280 x 720 layout, 24 from the corner): dark, with
  // the white title in its first line.
  float scale = image.width / 1280.0f;
  // Takes layout units and returns the pixel there: at a width of 640 the scale is 0.5, so (370,
  // 30) reads pixel (185, 15).
  auto panel = [&](float x, float y) { return image.At(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
  Color background = panel(370, 30);
  EXPECT_LT(std::max({background.r, background.g, background.b}), 0.3f) << "dark translucent panel";
  int white = 0;
  // A step of 1 / scale is one real pixel, here 2 layout units, so the title area is read as 13
  // rows of 44 pixels without repeats.
  for (float y = 36; y < 62; y += 1 / scale)
    for (float x = 42; x < 130; x += 1 / scale) {
      Color c = panel(x, y);
      white += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f ? 1 : 0;
    }
  EXPECT_GT(white, 10) << "white title text";
  // The scene loads and draws without a single error.
  for (const Log::Line& line : GetRuntime().GetLog().Captured())
    if (line.level == Log::Level::Error) ADD_FAILURE() << line.text;
  std::string path = std::string(MORKEL_TEST_OUTPUT) + "/showcase.png";
  // This only places the request; the file is written by the step that follows. Unlike the
  // temporary pictures, it is kept.
  Renderer().Screenshot(path);
  GetRuntime().Step(0.05);
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace morkel
