// camera_test.cpp: the main camera, drawing order, and world/viewport/screen conversions (no GL).
#include "runtime/core/core.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

// Gives each test a runtime of its own, so cameras made by one test never show up in the camera
// lists of another.
class CameraTest : public ::testing::Test {
 protected:
  // The tag and transform are set before the camera is added. The returned reference is to a
  // component of the new object, so it must not be used after that object is destroyed.
  Camera& MakeCamera(const std::string& name, Vec3 position, Vec3 euler, const char* tag = "Untagged") {
    GameObject& object = runtime_.CreateGameObject(name);
    object.SetTag(tag);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetEulerAngles(euler);
    return object.AddComponent<Camera>();
  }

  // The log is captured so that tests can search it, and not echoed to keep the test output short.
  Runtime runtime_{{.name = "camera", .captureLog = true, .echoLog = false}};
  // Must come after runtime_: members are built in order and destroyed in reverse, so the scope
  // ends while its runtime still exists.
  RuntimeScope scope_{runtime_};
};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& other = MakeCamera("other", {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& main = MakeCamera("main", {0, 0, 0}, {0, 0, 0}, "MainCamera");
  EXPECT_EQ(Camera::Main(), &main);
  // Disabling the component and deactivating its object are separate switches; either one alone
  // takes the camera out, and undoing it brings the camera back.
  main.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  main.SetEnabled(true);
  main.GetGameObject().SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  main.GetGameObject().SetActive(true);
  EXPECT_EQ(Camera::Main(), &main);
  (void)other;
}

TEST_F(CameraTest, AllCamerasRunByDepthThenEnableOrder) {
  Camera& a = MakeCamera("a", {0, 0, 0}, {0, 0, 0});
  Camera& b = MakeCamera("b", {0, 0, 0}, {0, 0, 0});
  Camera& c = MakeCamera("c", {0, 0, 0}, {0, 0, 0});
  a.SetDepth(5);
  b.SetDepth(-1);
  c.SetDepth(5);
  // Lowest depth first: b at -1, then a and c, which tie at 5 and keep the order in which they
  // were added.
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{&b, &a, &c}));
  runtime_.Destroy(&b.GetGameObject());
  runtime_.Step(0.02);
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{&a, &c}));
}

TEST_F(CameraTest, ViewportPointsAreLeftHanded) {
  Camera& camera = MakeCamera("main", {0, 0, -10}, {0, 0, 0});
  // The camera sits at z = -10 and looks along +z, so the origin is in the middle of the view. The
  // third value is the distance in world units, here 10, not a 0 to 1 depth.
  ExpectNear(camera.WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
  Vec3 right = camera.WorldToViewportPoint({2, 0, 0});
  Vec3 up = camera.WorldToViewportPoint({0, 2, 0});
  // With +z forward and +y up, +x must appear on the right; a mirrored projection would put it
  // below 0.5.
  EXPECT_GT(right.x, 0.5f);
  EXPECT_NEAR(right.y, 0.5f, 1e-4f);
  EXPECT_GT(up.y, 0.5f);
  EXPECT_LT(camera.WorldToViewportPoint({0, 0, -20}).z, 0) << "behind the camera";
}

TEST_F(CameraTest, ScreenPointsUseTheScreenAndTheRectangle) {
  Camera& camera = MakeCamera("main", {0, 0, -10}, {0, 0, 0});
  // Headless screens are 1280 x 720.
  ExpectNear(camera.WorldToScreenPoint({0, 0, 0}), {640, 360, 10});
  EXPECT_NEAR(camera.Aspect(), 1280.0f / 720.0f, 1e-5f);
  // The right half of the screen spans x from 640 to 1280, so its centre moves to 960, and the
  // aspect follows the 640 x 720 rectangle instead of the whole screen.
  camera.SetRect({0.5f, 0, 0.5f, 1});
  ExpectNear(camera.WorldToScreenPoint({0, 0, 0}), {960, 360, 10});
  EXPECT_NEAR(camera.Aspect(), 640.0f / 720.0f, 1e-5f);
}

TEST_F(CameraTest, ConversionsRoundTripForATurnedCamera) {
  // Turned about all three axes, so a wrong rotation order or sign cannot cancel out.
  Camera& camera = MakeCamera("main", {3, 4, -5}, {20, 35, 10});
  camera.SetFieldOfView(50);
  for (Vec3 world : {Vec3(3, 4, 5), Vec3(-2, 1, 8), Vec3(10, 6, 2)}) {
    Vec3 viewport = camera.WorldToViewportPoint(world);
    ExpectNear(camera.ViewportToWorldPoint(viewport), world, 2e-3f);
    Vec3 screen = camera.WorldToScreenPoint(world);
    ExpectNear(camera.ScreenToWorldPoint(screen), world, 2e-3f);
  }
  CameraRay ray = camera.ViewportPointToRay({0.5f, 0.5f});
  ExpectNear(ray.direction, camera.GetTransform().Forward());
  CameraRay corner = camera.ScreenPointToRay({0, 0});
  // Each point along a ray projects to the same viewport position, so any distance would do; 7
  // units out must land back on the corner (0, 0).
  Vec3 along = corner.origin + corner.direction * 7.0f;
  Vec3 back = camera.WorldToViewportPoint(along);
  EXPECT_NEAR(back.x, 0, 1e-3f);
  EXPECT_NEAR(back.y, 0, 1e-3f);
}

TEST_F(CameraTest, FieldsLoadFromContentAndOutOfRangeValuesAreClamped) {
  ASSERT_TRUE(runtime_.LoadSceneFromText("cams", R"({"objects": [
    {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 75, "nearClipPlane": 0.1,
      "farClipPlane": 250, "depth": 2, "clear": "color", "backgroundColor": "#102030", "rect": [0, 0, 0.5, 1],
      "cullingMask": 5}]}]})"));
  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->FieldOfView(), 75);
  EXPECT_FLOAT_EQ(camera->NearClipPlane(), 0.1f);
  EXPECT_FLOAT_EQ(camera->FarClipPlane(), 250);
  EXPECT_FLOAT_EQ(camera->Depth(), 2);
  EXPECT_EQ(camera->ClearMode(), CameraClear::Color);
  EXPECT_EQ(camera->BackgroundColor(), Color::FromHex("#102030"));
  EXPECT_EQ(camera->Rect(), Vec4(0, 0, 0.5f, 1));
  EXPECT_EQ(camera->CullingMask(), 5u);
  // Kept below 180 degrees, where the tangent of half the angle has no finite value.
  camera->SetFieldOfView(500);
  EXPECT_FLOAT_EQ(camera->FieldOfView(), 179);
  // The position is clamped first and the size then cut to what is left: x 0.8 leaves a width of
  // 0.2 instead of 0.5, and y -1 becomes 0 with a height of 1.
  camera->SetRect({0.8f, -1, 0.5f, 2});
  Vec4 rect = camera->Rect();
  EXPECT_FLOAT_EQ(rect.x, 0.8f);
  EXPECT_FLOAT_EQ(rect.y, 0);
  EXPECT_NEAR(rect.z, 0.2f, 1e-6f) << "kept inside the screen";
  EXPECT_FLOAT_EQ(rect.w, 1);
}

TEST_F(CameraTest, AnUnknownClearModeIsReportedAndIgnored) {
  ASSERT_TRUE(runtime_.LoadSceneFromText("cams", R"({"objects": [
    {"name": "Eye", "components": [{"type": "Camera", "clear": "rainbow"}]}]})"));
  // The bad value is logged, yet the scene still loads and the camera keeps its default clear
  // mode.
  EXPECT_TRUE(runtime_.GetLog().Contains("unknown clear mode 'rainbow'"));
  auto cameras = Camera::AllCameras();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0]->ClearMode(), CameraClear::Sky);
}

}  // namespace
}  // namespace morkel
