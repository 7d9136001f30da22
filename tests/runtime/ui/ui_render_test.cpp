// ui_render_test.cpp: the canvas UI and the immediate-mode GUI drawn through Dear ImGui on SDL's
// offscreen driver: pixels where images, fills, boxes, tinted textures and text land, and the GUI on
// top of the canvas.
#include "runtime/core/core.h"
#include "runtime/present/presentation.h"
#include "runtime/render/render.h"
#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace morkel {
namespace {

// Draws single frames in a headless runtime and reads pixels back to see where canvas images and
// GUI calls land. A test places its content with Picture or Paint, and Frame then steps the
// runtime once and returns the picture. Two vertical origins meet here: canvas rectangles count up
// from the bottom, while GUI rectangles and picture rows count down from the top, so a canvas
// height y is sampled at row kHeight - y.
constexpr int kWidth = 320;
constexpr int kHeight = 180;
const Color kSky{0.2f, 0.4f, 0.8f, 1};
const Color kOrange = Color::FromHex("#FF9900");

class GuiPainter : public Component {
  MORKEL_COMPONENT(GuiPainter, Component)
 public:
  std::function<void()> paint;
  void OnGUI() override {
    // Calling an empty std::function throws, so a painter that was given no function draws
    // nothing.
    if (paint) paint();
  }
};
MORKEL_REGISTER_COMPONENT(GuiPainter);

::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 0.03f) {
  // Alpha is not compared. The default tolerance of 0.03 allows about 7 steps of 255 in each
  // channel.
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
                                       << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

class UiRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before the presentation is installed, because SDL reads the variable when its
    // video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    runtime_ = std::make_unique<Runtime>(RuntimeOptions{.name = "uirender", .captureLog = true, .echoLog = false});
    scope_ = std::make_unique<RuntimeScope>(*runtime_);
    PresentationOptions options;
    options.headless = true;
    options.renderHeadless = true;
    options.width = kWidth;
    options.height = kHeight;
    // The skip returns from SetUp at once and the test body is not run, so canvas_ staying null
    // does no harm; TearDown still runs.
    if (!InstallPresentation(*runtime_, options)) GTEST_SKIP() << "no GL context through SDL's offscreen driver";
    runtime_->Service<RenderSettings>().skyTint = kSky;
    runtime_->Service<Gui>();
    canvas_ = &runtime_->CreateGameObject("Canvas");
    canvas_->AddComponent<Canvas>();
  }
  void TearDown() override {
    // The scope was built on the runtime, so it goes first.
    scope_.reset();
    runtime_.reset();
  }

  // An image covering `screen` (bottom-left origin).
  Image& Picture(Rect screen, Color color) {
    GameObject& object = runtime_->CreateGameObject("image", canvas_);
    Image& image = object.AddComponent<Image>();
    RectTransform& rect = image.GetRectTransform();
    // With both anchors and the pivot at the parent's bottom-left corner, the size delta is the
    // full size and the anchored position is the image's own corner. {20, 20, 100, 60} therefore
    // covers x 20 to 120 and y 20 to 80.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({0, 0});
    rect.SetPivot({0, 0});
    rect.SetSizeDelta(screen.Size());
    rect.SetAnchoredPosition(screen.Position());
    image.SetColor(color);
    return image;
  }
  // The function runs later, during the step in Frame, so whatever it captures by reference must
  // still be alive then.
  void Paint(std::function<void()> paint) {
    runtime_->CreateGameObject("painter").AddComponent<GuiPainter>().paint = std::move(paint);
  }
  FrameImage Frame() {
    runtime_->Step(0.02);
    return runtime_->Service<RenderSystem>().ReadPixels();
  }

  // Declared before scope_, so that plain member destruction would also end the scope first.
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RuntimeScope> scope_;
  GameObject* canvas_ = nullptr;
};

TEST_F(UiRenderTest, CanvasImagesAndFillBarsLandWhereTheirRectanglesAre) {
  Picture({20, 20, 100, 60}, kOrange);  // rows 100..160 from the top
  Image& bar = Picture({180, 20, 100, 20}, Color::White());
  bar.SetType(ImageType::Filled);
  // The bar spans x 180 to 280, so half of it ends at 230; the samples at 200 and 260 fall on
  // either side.
  bar.SetFillAmount(0.5f);
  Image& hidden = Picture({20, 120, 60, 40}, Color::Red());
  hidden.GetGameObject().AddComponent<CanvasGroup>().SetAlpha(0);
  FrameImage image = Frame();
  ASSERT_EQ(image.width, kWidth);
  // Canvas height 50 is the middle of the image's 20 to 80, and x 10 on the next line is left of
  // its edge at 20.
  EXPECT_TRUE(Near(image.At(70, kHeight - 50), kOrange));
  EXPECT_TRUE(Near(image.At(10, kHeight - 50), kSky));
  EXPECT_TRUE(Near(image.At(200, kHeight - 30), Color::White()));  // the filled half
  EXPECT_TRUE(Near(image.At(260, kHeight - 30), kSky));             // the empty half
  EXPECT_TRUE(Near(image.At(50, kHeight - 140), kSky));             // faded out by its group
}

TEST_F(UiRenderTest, TheGuiDrawsOverTheCanvasWithTintsTextAndPanels) {
  Picture({0, 0, 160, 180}, kOrange);  // the left half of the screen
  // Four bytes for each of the 2 x 2 pixels make 16, all 255, so the tint alone decides the colour
  // drawn.
  std::shared_ptr<Texture> white = Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 255));
  ASSERT_TRUE(white);
  Paint([&] {
    GUI::SetColor(Color::Green());
    GUI::DrawTexture({100, 20, 40, 40}, white);  // over the orange image
    // The tint stays in force for later calls, so it is put back to white before the box and the
    // label.
    GUI::SetColor(Color::White());
    GUI::Box({200, 20, 100, 60}, "");
    GUI::Label({170, 100, 150, 80}, "<size=60>MM</size>");
  });
  FrameImage image = Frame();
  EXPECT_TRUE(Near(image.At(120, 40), Color::Green())) << "tinted texture on top of the canvas";
  // Same row as the sample above but left of the texture, which starts at x 100, so the canvas
  // must still show.
  EXPECT_TRUE(Near(image.At(60, 40), kOrange));
  // The default box: a dark translucent panel over the sky.
  Color panel = image.At(250, 50);
  // The sky has red 0.2 and blue 0.8; falling below both limits shows that the panel darkened it.
  EXPECT_LT(panel.r, 0.15f);
  EXPECT_LT(panel.b, 0.25f);
  EXPECT_TRUE(Near(image.At(250, 10), kSky));
  // Counts bright pixels over the label's whole 150 x 80 area, as the exact place of a glyph's
  // strokes depends on the font.
  int whitePixels = 0;
  for (int y = 100; y < 180; ++y)
    for (int x = 170; x < 320; ++x)
      if (image.At(x, y).r > 0.9f && image.At(x, y).g > 0.9f && image.At(x, y).b > 0.9f) ++whitePixels;
  EXPECT_GT(whitePixels, 200) << "white label text";
  EXPECT_FALSE(runtime_->GetLog().Contains("could not start"));
}

}  // namespace
}  // namespace morkel
