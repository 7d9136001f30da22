// texture_test.cpp: textures in memory and from files, sampling, ramps and generated icons (no GL).
#include "runtime/core/core.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>

namespace morkel {
namespace {

// Checks textures through their CPU-side pixels, so no GL context is needed. Pixels are RGBA bytes
// in rows from the top, whether they come from memory, a PNG file, a colour ramp or the icon
// generator. Refused input gives a null texture, and the captured log is searched for the message
// that goes with it.
class TextureTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.name = "texture", .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

TEST_F(TextureTest, FromPixelsChecksTheSize) {
  // A 2 x 2 image needs 2 * 2 * 4 = 16 bytes, so 15 is one short. The next line has matching empty
  // data but no width.
  EXPECT_EQ(Texture::FromPixels(2, 2, std::vector<uint8_t>(15)), nullptr);
  EXPECT_EQ(Texture::FromPixels(0, 1, {}), nullptr);
  EXPECT_TRUE(runtime_.GetLog().Contains("do not make a 2x2 RGBA image"));
  auto texture = Texture::FromPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Width(), 2);
  EXPECT_EQ(texture->Height(), 1);
  EXPECT_EQ(texture->GlId(), 0u) << "no GL context here";
}

TEST_F(TextureTest, SampleIsBilinearBetweenPixelCentresAndClampsOutside) {
  auto texture = Texture::FromPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  ASSERT_NE(texture, nullptr);
  struct Case {
    float u;
    Color expected;
  };
  // With two pixels the centres lie at u 0.25 and 0.75. At 0.375 the sample is a quarter of the
  // way between them, so it is 0.75 red and 0.25 blue.
  for (const Case& c : {Case{0.25f, {1, 0, 0, 1}}, Case{0.75f, {0, 0, 1, 1}}, Case{0.5f, {0.5f, 0, 0.5f, 1}},
                        Case{0.375f, {0.75f, 0, 0.25f, 1}}, Case{-3, {1, 0, 0, 1}}, Case{7, {0, 0, 1, 1}}}) {
    Color sample = texture->Sample(c.u, 0);
    // Only red and blue are compared, because green and alpha are equal in both pixels.
    EXPECT_NEAR(sample.r, c.expected.r, 1e-5f) << c.u;
    EXPECT_NEAR(sample.b, c.expected.b, 1e-5f) << c.u;
  }
}

TEST_F(TextureTest, LoadReadsAFileOnceWhileItIsHeldAndReportsMissingOnes) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("morkel_texture_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "two.png").string();
  const uint8_t pixels[] = {10, 20, 30, 255, 40, 50, 60, 128};
  // The image is 1 pixel wide and 2 high, so a row takes 4 bytes, the last argument.
  ASSERT_TRUE(stbi_write_png(path.c_str(), 1, 2, 4, pixels, 4));
  auto texture = Texture::Load(path);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Width(), 1);
  EXPECT_EQ(texture->Height(), 2);
  EXPECT_EQ(texture->Pixels(), std::vector<uint8_t>(pixels, pixels + 8)) << "rows top first";
  // `texture` still holds the first load, so the same object must come back.
  EXPECT_EQ(Texture::Load(path), texture);
  EXPECT_EQ(Texture::Load((dir / "missing.png").string()), nullptr);
  EXPECT_TRUE(runtime_.GetLog().Contains("cannot read"));
  std::filesystem::remove_all(dir);
}

TEST_F(TextureTest, RampsRunThroughTheirColoursEvenly) {
  // Five pixels put the three colours at pixels 0, 2 and 4. The indices below are pixel * 4 +
  // channel, so p[2 * 4 + 2] is the blue of the white middle.
  auto ramp = GenerateRamp({Color(0, 0, 0, 1), Color(1, 1, 1, 1), Color(1, 0, 0, 1)}, 5);
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->Width(), 5);
  EXPECT_EQ(ramp->Height(), 1);
  const auto& p = ramp->Pixels();
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[2 * 4], 255) << "the middle pixel is the middle colour";
  EXPECT_EQ(p[2 * 4 + 2], 255);
  EXPECT_EQ(p[4 * 4 + 2], 0);
  EXPECT_EQ(p[4 * 4], 255);
  EXPECT_EQ(GenerateRamp({}, 5), nullptr);
}

TEST_F(TextureTest, IconsAreAWhitePictogramOnARoundedTile) {
  Color tile(0.2f, 0.4f, 0.8f, 1);
  for (const char* name : {"circle", "square", "triangle", "cross", "plus", "heart", "drop", "bolt", "star",
                                  "bullet", "box", "leaf", "gear", "arrow"}) {
    auto icon = GenerateIcon(name, tile, 48);
    ASSERT_NE(icon, nullptr) << name;
    EXPECT_EQ(icon->Width(), 48);
    EXPECT_EQ(icon->Pixels()[3], 0) << name << ": the corner lies outside the rounded tile";
    int white = 0, tiled = 0;
    for (size_t i = 0; i < icon->Pixels().size(); i += 4) {
      const uint8_t* px = &icon->Pixels()[i];
      // Nearly white pixels belong to the pictogram. Opaque ones with more blue than red belong to
      // the tile, whose colour has blue 0.8 against red 0.2; blended edge pixels may count as
      // neither.
      if (px[0] > 240 && px[1] > 240 && px[2] > 240) ++white;
      else if (px[3] == 255 && px[2] > px[0]) ++tiled;
    }
    // The bounds are loose: of 2304 pixels, more than 46 must be white and more than 576 must be
    // tile.
    EXPECT_GT(white, 48 * 48 / 50) << name << " has a pictogram";
    EXPECT_GT(tiled, 48 * 48 / 4) << name << " has a tile";
  }
  EXPECT_FALSE(runtime_.GetLog().Contains("unknown pictogram"));
  // An unknown name still yields an icon, and the log is what tells the caller about it.
  EXPECT_NE(GenerateIcon("unicorn", tile), nullptr);
  EXPECT_TRUE(runtime_.GetLog().Contains("unknown pictogram 'unicorn'"));
}

}  // namespace
}  // namespace morkel
