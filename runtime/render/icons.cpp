// icons.cpp: generated icons: a white pictogram on a rounded coloured tile, drawn from signed
// distances so that edges come out anti-aliased at any size.
#include "runtime/render/texture.h"

#include "runtime/core/log.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace morkel {
namespace {

// Shapes take a point in [-1, 1]^2 (y up) and return the signed distance to their outline (negative inside).
using Shape = std::function<float(Vec2)>;

float Circle(Vec2 p, Vec2 centre, float radius) { return glm::length(p - centre) - radius; }

// The rounding is first taken off the half size and then added back, so the outer size stays at
// `half`. With half 0.42 and round 0.06, the point (0.5, 0) gives d.x = 0.14, and 0.14 - 0.06 =
// 0.08 is its distance from the side. The first term measures points outside, the second those
// inside.
float Box(Vec2 p, Vec2 centre, Vec2 half, float round = 0) {
  Vec2 d = glm::abs(p - centre) - half + Vec2(round);
  return glm::length(glm::max(d, Vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - round;
}

// A line with round ends; `width` is half its thickness. Clamping h makes points beyond an end
// measure to that end. The ends must differ, or the division is 0 / 0.
float Segment(Vec2 p, Vec2 a, Vec2 b, float width) {
  Vec2 pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - width;
}

// A convex polygon, corners in either order round it.
float Polygon(Vec2 p, const std::vector<Vec2>& corners) {
  // Twice the signed area: positive when the corners run anticlockwise. Its sign turns the edge
  // normals outward for either order.
  float area = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
    area += a.x * b.y - b.x * a.y;
  }
  float outward = area >= 0 ? 1.0f : -1.0f;
  float inside = -kMaxFloat;
  float outside = kMaxFloat;
  bool out = false;
  for (size_t i = 0; i < corners.size(); ++i) {
    Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
    Vec2 edge = b - a;
    Vec2 normal = glm::normalize(Vec2(edge.y, -edge.x)) * outward;
    float side = glm::dot(p - a, normal);
    // Inside a convex shape the largest of these negative distances belongs to the nearest edge.
    inside = std::max(inside, side);
    if (side > 0) out = true;
    // Past a corner the distance to an edge's endless line comes out too short, so points outside
    // measure to the edges themselves.
    outside = std::min(outside, Segment(p, a, b, 0));
  }
  return out ? outside : inside;
}

float Union(float a, float b) { return std::min(a, b); }
// Negating b turns it inside out, so the result is negative only inside a and outside b.
float Subtract(float a, float b) { return std::max(a, -b); }

// Built on the first call and shared afterwards. The keys are the names GenerateIcon accepts, and
// "circle" has to stay among them because it is the fallback for unknown names.
const std::map<std::string, Shape>& Pictograms() {
  static const std::map<std::string, Shape> shapes = {
      {"circle", [](Vec2 p) { return Circle(p, {0, 0}, 0.45f); }},
      {"square", [](Vec2 p) { return Box(p, {0, 0}, {0.42f, 0.42f}, 0.06f); }},
      {"person", [](Vec2 p) {  // a head over shoulders
         return Union(Circle(p, {0, 0.24f}, 0.2f), Box(p, {0, -0.3f}, {0.36f, 0.2f}, 0.12f));
       }},
      {"triangle", [](Vec2 p) { return Polygon(p, {{-0.5f, -0.4f}, {0.5f, -0.4f}, {0, 0.5f}}); }},
      {"cross", [](Vec2 p) {
         return Union(Segment(p, {-0.4f, -0.4f}, {0.4f, 0.4f}, 0.1f), Segment(p, {-0.4f, 0.4f}, {0.4f, -0.4f}, 0.1f));
       }},
      {"plus", [](Vec2 p) { return Union(Box(p, {0, 0}, {0.45f, 0.12f}), Box(p, {0, 0}, {0.12f, 0.45f})); }},
      {"heart", [](Vec2 p) {
         float lobes = Union(Circle(p, {-0.2f, 0.15f}, 0.24f), Circle(p, {0.2f, 0.15f}, 0.24f));
         return Union(lobes, Polygon(p, {{-0.42f, 0.05f}, {0, -0.5f}, {0.42f, 0.05f}, {0, 0.2f}}));
       }},
      {"drop", [](Vec2 p) {
         return Union(Circle(p, {0, -0.15f}, 0.3f), Polygon(p, {{-0.27f, -0.05f}, {0.27f, -0.05f}, {0, 0.5f}}));
       }},
      {"bolt", [](Vec2 p) {
         // The second triangle is the first turned by half a circle; they overlap between y =
         // -0.08 and 0.08, which joins them into one zigzag.
         return Union(Polygon(p, {{0.2f, 0.6f}, {-0.35f, -0.08f}, {0.1f, -0.08f}}),
                      Polygon(p, {{-0.1f, 0.08f}, {0.35f, 0.08f}, {-0.2f, -0.6f}}));
       }},
      {"star", [](Vec2 p) {
         float best = kMaxFloat;
         for (int i = 0; i < 5; ++i) {
           // The first tip points straight up and the others follow every 72 degrees. The 0.63
           // radians below are about 36 degrees, half that step, so neighbouring tips meet in a
           // notch at radius 0.2.
           float a = kPi / 2 + i * 2 * kPi / 5;
           Vec2 tip(std::cos(a) * 0.5f, std::sin(a) * 0.5f);
           Vec2 left(std::cos(a + 0.63f) * 0.2f, std::sin(a + 0.63f) * 0.2f);
           Vec2 right(std::cos(a - 0.63f) * 0.2f, std::sin(a - 0.63f) * 0.2f);
           best = Union(best, Polygon(p, {right, tip, left, {0, 0}}));
         }
         // Along the edges that neighbouring tips share the distance is 0, which would show as
         // half-covered lines; the disc covers those edges.
         return Union(best, Circle(p, {0, 0}, 0.2f));
       }},
      {"bullet", [](Vec2 p) {
         float casing = Union(Box(p, {0, -0.12f}, {0.17f, 0.3f}), Box(p, {0, -0.44f}, {0.21f, 0.05f}));
         // Scaling y by 0.6 stretches the circle into a pointed-up nose: its half height is 0.17 /
         // 0.6, about 0.28, so it ends near y = 0.46.
         return Union(casing, Circle(Vec2(p.x, (p.y - 0.18f) * 0.6f + 0.18f), {0, 0.18f}, 0.17f));
       }},
      {"box", [](Vec2 p) {
         float outer = Box(p, {0, 0}, {0.42f, 0.36f}, 0.04f);
         // The slot is wider than the box (0.44 against 0.42), so it cuts right through both sides
         // and leaves a lid.
         return Subtract(outer, Box(p, {0, 0.12f}, {0.44f, 0.03f}));
       }},
      {"leaf", [](Vec2 p) {
         // Two overlapping discs make the blade; a stem runs out of its lower end.
         float blade = std::max(Circle(p, {-0.3f, -0.3f}, 0.75f), Circle(p, {0.3f, 0.3f}, 0.75f));
         blade = Subtract(blade, Segment(p, {-0.3f, -0.3f}, {0.32f, 0.32f}, 0.035f));
         return Union(blade, Segment(p, {-0.5f, -0.5f}, {-0.3f, -0.3f}, 0.05f));
       }},
      {"gear", [](Vec2 p) {
         float angle = std::atan2(p.y, p.x);
         // The cosine is positive over half of each 45 degrees, which gives eight teeth of radius
         // 0.44 with gaps of radius 0.36.
         float teeth = 0.36f + 0.08f * (std::cos(angle * 8) > 0 ? 1.0f : 0.0f);
         return Subtract(glm::length(p) - teeth, Circle(p, {0, 0}, 0.14f));
       }},
      {"arrow", [](Vec2 p) {
         return Union(Box(p, {-0.12f, 0}, {0.3f, 0.1f}), Polygon(p, {{0.1f, -0.3f}, {0.48f, 0}, {0.1f, 0.3f}}));
       }},
  };
  return shapes;
}

uint8_t ToByte(float value) { return static_cast<uint8_t>(static_cast<int>(std::lround(Clamp01(value) * 255))); }

}  // namespace

// Evaluates the tile's and the pictogram's distance at the centre of each pixel, turns both into
// coverage and blends white over the tile by the pictogram's share. A size of zero or less gives
// nullptr; an unknown name still gives an icon.
std::shared_ptr<Texture> GenerateIcon(const std::string& pictogram, Color tile, int size) {
  if (size <= 0) {
    LogError("icon: size must be positive");
    return nullptr;
  }
  const auto& shapes = Pictograms();
  auto found = shapes.find(pictogram);
  if (found == shapes.end()) {
    static std::set<std::string> reported;
    // The set outlives the call, so each unknown name is logged once however often it is asked
    // for.
    if (reported.insert(pictogram).second) LogWarning("icon: unknown pictogram '" + pictogram + "', drawing a circle");
    found = shapes.find("circle");
  }
  const Shape& shape = found->second;
  float pixel = 2.0f / size;  // one pixel in shape units
  Color shade(tile.r * 0.7f, tile.g * 0.7f, tile.b * 0.7f, tile.a);
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Samples pixel centres and flips y, as rows run top first. At size 4 a pixel is 0.5 wide
      // and the first one lies at (-0.75, 0.75).
      Vec2 p((x + 0.5f) * pixel - 1, 1 - (y + 0.5f) * pixel);
      float tileDistance = Box(p, {0, 0}, {0.94f, 0.94f}, 0.22f);
      // Coverage falls from 1 to 0 over one pixel: half a pixel inside the edge gives 1, on the
      // edge 0.5, half a pixel outside 0.
      float tileCover = Clamp01(0.5f - tileDistance / pixel);
      // The tile darkens towards its bottom edge, which reads as a slight bevel.
      Color base = Lerp(tile, shade, (1 - p.y) * 0.5f);
      // Scaling the point by 1.15 draws the pictogram at about 87% of its size. The pixel is
      // scaled alike, so the soft edge stays one pixel wide.
      float glyphCover = Clamp01(0.5f - shape(p * 1.15f) / (pixel * 1.15f));
      Color color = Lerp(base, Color(1, 1, 1, 1), glyphCover);
      uint8_t* out = &pixels[(static_cast<size_t>(y) * size + x) * 4];
      out[0] = ToByte(color.r);
      out[1] = ToByte(color.g);
      out[2] = ToByte(color.b);
      // Alpha comes from the tile alone; the pictogram changes only the colour, which is not
      // multiplied by alpha.
      out[3] = ToByte(tileCover * tile.a);
    }
  }
  return Texture::FromPixels(size, size, std::move(pixels));
}

}  // namespace morkel
