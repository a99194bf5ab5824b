// One game-like frame on the software renderer: a wheel, 20 knives stuck in it, the HUD's
// quads and labels.
#include <cmath>
#include <memory>
#include <string>

#include "bench/bench.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Sprite.h"

namespace {

// A filled circle with a soft edge one pixel wide. Distances are taken from pixel centres, hence
// the 0.5. For size 96 the radius c is 48: a pixel 47.5 from the middle gets alpha 127, one at 47
// or less gets 255, and one at 48 or more gets 0.
std::shared_ptr<eng::Image> Disc(int size, uint8_t r, uint8_t g, uint8_t b) {
  auto img = std::make_shared<eng::Image>(size, size);
  float c = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      uint8_t* p = img->At(x, y);
      p[0] = r, p[1] = g, p[2] = b;
      p[3] = static_cast<uint8_t>(255 * eng::Clamp01(c - d));
    }
  return img;
}

std::shared_ptr<eng::Image> Bar(int w, int h) {
  auto img = std::make_shared<eng::Image>(w, h);
  for (size_t i = 0; i < img->rgba.size(); i += 4) {
    img->rgba[i] = 220, img->rgba[i + 1] = 220, img->rgba[i + 2] = 230, img->rgba[i + 3] = 255;
  }
  return img;
}

// Draws ten squares in a row, then five labels, laid out for a 540 by 960 target: the last square
// is centred at x = 490 and ends at 512.
class Hud : public eng::Cloneable<Hud>, public eng::Drawable {
 public:
  eng::TextureId button = 0;
  void CollectDraw(eng::DrawList& list, const eng::DrawContext&) override {
    for (int i = 0; i < 10; ++i) {
      eng::DrawQuad q;
      q.space = eng::Space::Screen;
      // Mixes the cases a HUD brings: textured and plain squares alternate, every third one is
      // translucent so it must blend, and the last has a partial radial fill.
      q.texture = i % 2 ? button : 0;
      q.center = {40.0f + 50 * i, 900};
      q.size = {44, 44};
      q.color = {1, 1, 1, i % 3 ? 1.0f : 0.6f};
      if (i == 9) {
        q.fill = eng::FillMethod::Radial360;
        q.fillAmount = 0.6f;
      }
      list.Add(q);
    }
    const char* labels[] = {"12", "STAGE 3", "BEST 48", "x 5", "Tap to throw"};
    for (int i = 0; i < 5; ++i) {
      eng::DrawText t;
      t.text = labels[i];
      t.boxMin = {20, 30.0f + 60 * i};
      t.boxSize = {500, 50};
      // Only the first label is large and outlined, so both text styles are in the frame.
      t.pixelSize = i == 0 ? 48 : 28;
      t.outlinePx = i == 0 ? 2 : 0;
      list.Add(t);
    }
  }
};

}  // namespace

WW_BENCH(render_frame_offscreen) {
  eng::Engine engine;
  eng::Node* camNode = engine.CreateNode("Camera");
  camNode->Add<eng::Camera>()->orthographicSize = 5;
  eng::TextureId wheelTex = eng::Textures::Add("bench/wheel", Disc(512, 180, 120, 60));
  eng::TextureId knifeTex = eng::Textures::Add("bench/knife", Bar(48, 220));
  eng::TextureId buttonTex = eng::Textures::Add("bench/button", Disc(96, 80, 200, 90));

  eng::Node* wheel = engine.CreateNode("Wheel");
  wheel->SetLocalPosition({0, 1.5f, 0});
  // The scale reaches the knives too, as they are children: their distance of 3 becomes 1.65
  // units.
  wheel->SetLocalScale(0.55f);  // about 2.8 units across, as in the game
  wheel->Add<eng::Sprite>(wheelTex, 1);
  for (int i = 0; i < 20; ++i) {
    float a = i * 18.0f;
    eng::Node* k = engine.CreateNode("Knife", wheel);
    // Twenty steps of 18 degrees close the circle. At 0 the knife sits at (0, -3), at 90 at (3,
    // 0), and turning it by the same angle keeps it pointing along its radius.
    k->SetLocalPosition({std::sin(a * eng::kDegToRad) * 3, -std::cos(a * eng::kDegToRad) * 3, 0});
    k->SetLocalRotation(a);
    k->Add<eng::Sprite>(knifeTex, 0);
  }
  engine.CreateNode("Hud")->Add<Hud>()->button = buttonTex;

  // Made once outside the timed call, so creating the target is not in the figure.
  eng::OffscreenTarget target(540, 960);
  double us = bench::MicrosPerCall([&] {
    wheel->SetLocalRotation(wheel->localRotation() + 3);  // a turning wheel, as in play
    target.Render(engine);
  });
  reporter.Report("render_frame_offscreen", us, "us");
}
