// A small scene for looking at the renderer: sprites from generated pictures (rotated,
// tinted, sorted, flipped, faded, additive), a radial ring, a fill bar and labels.
//   render_demo --headless --screenshot demo.png [--size 1280x720]
//   render_demo --seconds 2 --screenshot window.png      (a real window)
#include <cmath>
#include <memory>

#include "platform/app/App.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/Sprite.h"

namespace {

using eng::Color;
using eng::Image;
using eng::Vec2;

float Smooth(float edge, float d) { return eng::Clamp01(0.5f - d / edge); }

void Put(Image& img, int x, int y, Color c) {
  uint8_t* p = img.At(x, y);
  p[0] = static_cast<uint8_t>(eng::Clamp01(c.r) * 255);
  p[1] = static_cast<uint8_t>(eng::Clamp01(c.g) * 255);
  p[2] = static_cast<uint8_t>(eng::Clamp01(c.b) * 255);
  p[3] = static_cast<uint8_t>(eng::Clamp01(c.a) * 255);
}

// A shaded disc with rings, like a target seen from the front.
std::shared_ptr<Image> Disc(int size) {
  auto img = std::make_shared<Image>(size, size);
  float r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = x + 0.5f - r, dy = y + 0.5f - r, d = std::sqrt(dx * dx + dy * dy);
      float t = d / r;
      float ring = 0.5f + 0.5f * std::cos(t * 30);
      float light = 1.0f - 0.35f * t - 0.15f * (dx + dy) / size;
      Color c{(0.72f - 0.12f * ring) * light, (0.48f - 0.08f * ring) * light,
              (0.25f - 0.05f * ring) * light, Smooth(1.5f, d - r + 1)};
      if (t < 0.12f) c = {0.85f * light, 0.2f, 0.15f, c.a};  // a red bullseye
      Put(*img, x, y, c);
    }
  return img;
}

// A blade pointing up with a handle: asymmetric, so flips and rotations show.
std::shared_ptr<Image> Blade(int w, int h) {
  auto img = std::make_shared<Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w, v = (y + 0.5f) / h;  // v from the top
      Color c{0, 0, 0, 0};
      if (v < 0.6f) {
        // Cutting edge on the left, straight spine on the right.
        float left = 0.5f - 0.45f * std::sqrt(v / 0.6f);
        if (u > left && u < 0.85f) c = {0.85f, 0.88f, 0.92f, 1};
        if (u > left && u < left + 0.08f) c = {1, 1, 1, 1};
      } else if (v < 0.66f) {
        c = {0.5f, 0.5f, 0.55f, 1};
      } else if (u > 0.25f && u < 0.75f) {
        c = {0.55f, 0.3f, 0.12f, 1};
      }
      Put(*img, x, y, c);
    }
  return img;
}

std::shared_ptr<Image> Ring(int size, float thickness) {
  auto img = std::make_shared<Image>(size, size);
  float r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      float a = std::min(Smooth(1.5f, d - r + 1), Smooth(1.5f, r - thickness - d));
      Put(*img, x, y, {1, 1, 1, a});
    }
  return img;
}

std::shared_ptr<Image> Glow(int size) {
  auto img = std::make_shared<Image>(size, size);
  float r = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float t = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
      Put(*img, x, y, {1, 0.9f, 0.6f, eng::Clamp01(1 - t) * eng::Clamp01(1 - t)});
    }
  return img;
}

// Spins the wheel and animates the countdown ring.
class Spin : public eng::Cloneable<Spin, eng::Behaviour> {
 public:
  float degreesPerSecond = 60;
  void OnFrame() override {
    node()->SetLocalRotation(node()->localRotation() - degreesPerSecond * eng::Time().deltaTime);
  }
};

// Screen-space pieces: a radial ring, a fill bar, labels.
class Overlay : public eng::Cloneable<Overlay>, public eng::Drawable {
 public:
  eng::TextureId ring = 0;
  void CollectDraw(eng::DrawList& list, const eng::DrawContext& ctx) override {
    Vec2 s = ctx.screenPixels;
    float k = s.x / 540;
    double t = eng::Time().time;
    eng::DrawQuad back;
    back.space = eng::Space::Screen;
    back.texture = ring;
    back.center = {s.x * 0.82f, s.y * 0.09f};
    back.size = {90 * k, 90 * k};
    back.color = {1, 1, 1, 0.25f};
    list.Add(back);
    eng::DrawQuad pie = back;
    pie.color = {1, 0.8f, 0.2f, 1};
    pie.fill = eng::FillMethod::Radial360;
    pie.fillAmount = 0.7f - static_cast<float>(std::fmod(t * 0.1, 0.7));
    list.Add(pie);

    eng::DrawQuad bar;
    bar.space = eng::Space::Screen;
    bar.center = {s.x * 0.5f, s.y * 0.94f};
    bar.size = {s.x * 0.7f, 24 * k};
    bar.color = {0, 0, 0, 0.5f};
    list.Add(bar);
    bar.color = {0.3f, 0.9f, 0.4f, 1};
    bar.fill = eng::FillMethod::Horizontal;
    bar.fillAmount = 0.6f;
    list.Add(bar);

    eng::DrawText title;
    title.text = "Whirlwood 123";
    title.boxMin = {0, s.y * 0.03f};
    title.boxSize = {s.x * 0.7f, 70 * k};
    title.pixelSize = 44 * k;
    title.outlinePx = 3 * k;
    title.outlineColor = {0.1f, 0.05f, 0.0f, 1};
    title.color = {1, 0.85f, 0.3f, 1};
    list.Add(title);

    eng::DrawText body;
    body.text = "Wrapped, left aligned text in a box that is too narrow for one line.";
    body.boxMin = {s.x * 0.05f, s.y * 0.72f};
    body.boxSize = {s.x * 0.5f, 150 * k};
    body.pixelSize = 22 * k;
    body.wrap = true;
    body.hAlign = eng::HAlign::Left;
    body.vAlign = eng::VAlign::Top;
    list.Add(body);
    eng::DrawQuad frame;  // shows the box the text is aligned in
    frame.space = eng::Space::Screen;
    frame.center = body.boxMin + body.boxSize * 0.5f;
    frame.size = body.boxSize;
    frame.color = {1, 1, 1, 0.12f};
    list.Add(frame);

    eng::DrawText tilted;
    tilted.text = "tilted 15";
    tilted.boxMin = {s.x * 0.58f, s.y * 0.74f};
    tilted.boxSize = {s.x * 0.38f, 60 * k};
    tilted.pixelSize = 30 * k;
    tilted.rotationDeg = 15;
    tilted.color = {0.6f, 0.85f, 1, 1};
    tilted.outlinePx = 1.5f * k;
    list.Add(tilted);
  }
};

eng::Sprite* AddSprite(eng::Engine& e, const char* name, eng::TextureId tex, Vec2 pos, float rot,
                       int order, eng::Node* parent = nullptr) {
  eng::Node* n = e.CreateNode(name, parent);
  n->SetLocalPosition({pos.x, pos.y, 0});
  n->SetLocalRotation(rot);
  return n->Add<eng::Sprite>(tex, order);
}

void Build(eng::Engine& e) {
  using eng::Textures;
  eng::TextureId disc = Textures::Add("demo/disc", Disc(256));
  eng::TextureId blade = Textures::Add("demo/blade", Blade(48, 220));
  eng::TextureId ring = Textures::Add("demo/ring", Ring(128, 14));
  eng::TextureId glow = Textures::Add("demo/glow", Glow(128));

  eng::Node* camNode = e.CreateNode("Camera");
  auto* cam = camNode->Add<eng::Camera>();
  cam->orthographicSize = 5;
  cam->background = {0.12f, 0.2f, 0.24f, 1};

  // Glow behind the wheel, additive.
  eng::Sprite* g = AddSprite(e, "Glow", glow, {0, 1}, 0, -1);
  g->additive = true;
  g->node()->SetLocalScale(4.0f);
  g->color = {1, 0.7f, 0.3f, 0.6f};

  // The wheel (2.56 units at scale 1, here 1.3) with knives stuck in it; they turn with it.
  eng::Sprite* wheel = AddSprite(e, "Wheel", disc, {0, 1}, 20, 1);
  wheel->node()->SetLocalScale(1.3f);
  wheel->node()->Add<Spin>();
  for (int i = 0; i < 5; ++i) {
    float a = i * 72.0f;
    float rad = (a - 90) * eng::kDegToRad;
    eng::Sprite* k = AddSprite(e, "Knife", blade, {std::cos(rad) * 1.55f, std::sin(rad) * 1.55f}, a,
                               0, wheel->node());
    k->node()->SetLocalScale(1 / 1.3f);
    if (i == 2) k->color = {1, 0.5f, 0.5f, 1};  // tinted
  }

  // The knife waiting to be thrown, and a flipped, faded one beside it.
  AddSprite(e, "Ready", blade, {0, -3}, 0, 2);
  eng::Sprite* flipped = AddSprite(e, "Flipped", blade, {1.5f, -3}, 0, 2);
  flipped->flipX = true;
  flipped->SetAlpha(0.45f);
  eng::Sprite* upside = AddSprite(e, "Mirror", blade, {-1.5f, -3}, 0, 2);
  upside->node()->SetLocalScale(eng::Vec3{-1, -1, 1});  // a half turn, drawn the same as 180°

  // Sorting: red is added first but has the higher order, so it covers blue.
  eng::Sprite* red = AddSprite(e, "Red", 0, {-1.6f, 3.9f}, 10, 5);
  red->size = {1.2f, 0.8f};
  red->color = {0.9f, 0.2f, 0.2f, 1};
  eng::Sprite* blue = AddSprite(e, "Blue", 0, {-1.0f, 3.6f}, -10, 4);
  blue->size = {1.2f, 0.8f};
  blue->color = {0.2f, 0.4f, 0.95f, 1};
  eng::Sprite* tinted = AddSprite(e, "Half", 0, {-0.4f, 3.3f}, 0, 6);
  tinted->size = {1.2f, 0.8f};
  tinted->color = {0.95f, 0.95f, 0.2f, 0.5f};

  // A wide sprite to show the letterbox clipping at the play area's sides.
  eng::Sprite* floor = AddSprite(e, "Floor", 0, {0, -4.6f}, 0, 0);
  floor->size = {12, 0.4f};
  floor->color = {0.35f, 0.25f, 0.15f, 1};

  e.CreateNode("Overlay")->Add<Overlay>()->ring = ring;
}

}  // namespace

int main(int argc, char** argv) {
  return eng::RunApp(argc, argv, [](eng::Engine& e) {
    e.time().targetFrameRate = 60;
    e.RegisterScene("demo", Build);
    e.LoadSceneNow(0);
  });
}
