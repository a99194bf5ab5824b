// Sprites, the renderer (read back from the software renderer), the headless runner and the
// command line.
#include <SDL.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/AppOptions.h"
#include "platform/app/InputFeed.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Sprite.h"
#include "platform/tween/Tween.h"

#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

using namespace eng;

namespace {

// Holds a colour without alpha as plain ints from 0 to 255, so expected values can be written as
// literals and handed to Near next to values read from an image.
struct Rgb {
  int r, g, b;
};

// Reads the first three bytes of the pixel and drops the fourth, alpha. Coordinates start at the
// top-left corner and y grows downwards, so world points with a lower y have a higher pixel row.
// The caller must stay inside the image, as nothing is checked here.
Rgb PixelAt(const Image& img, int x, int y) {
  const uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2]};
}

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 3) {
  // Each channel is judged on its own and the limit is inclusive: with the default of 3, a got of
  // 125 matches a want of 128 and 124 does not. The slack absorbs rounding in the blending and in
  // float to byte conversion.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
         << want.g << "," << want.b << ")";
}

// Builds a picture of one opaque colour. Alpha is fixed at 255, so when a test sees transparency
// it comes from the tint and not from the picture. Channels must lie in 0 to 255, since the casts
// would wrap larger values.
std::shared_ptr<Image> Solid(int w, int h, Rgb c) {
  auto img = std::make_shared<Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img->At(x, y);
      p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b), p[3] = 255;
    }
  return img;
}

// An engine with a camera showing 5.4 x 9.6 units on the default 540 x 960 screen: one world
// unit is 100 pixels and the world origin is the screen centre (270, 480).
class RenderTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture, so nodes do not carry over between tests. Pictures
  // added through the static Textures functions are not part of the fixture, which is why tests
  // name them by use or by size.
  void SetUp() override {
    Log::SetEcho(false);
    Node* n = engine.CreateNode("Camera");
    camera = n->Add<Camera>();
    // This is half the visible height: 2 x 4.8 = 9.6 units over 960 pixels gives the 100 pixels
    // per unit that the sample points in the tests are worked out from.
    camera->orthographicSize = 4.8f;
    // Many tests read black as "nothing was drawn here", so changing this colour would break their
    // expectations.
    camera->background = {0, 0, 0, 1};
  }
  // The echo switch belongs to Log and not to the fixture, so it has to be put back for tests that
  // run later in the same process.
  void TearDown() override { Log::SetEcho(true); }

  // Draws just the given list; sprites living in the engine are not collected. The target is new
  // on each call, so no cached texture survives from one call to the next. The logical screen
  // stays engine.screenPixels() even when w and h differ, which is what makes screen items scale.
  Image Draw(const DrawList& list, int w = 540, int h = 960) {
    OffscreenTarget target(w, h);
    target.renderer().Draw(list, camera, engine.screenPixels());
    return target.Pixels();
  }
  // Gives each sprite a node of its own directly in the scene. The returned pointer is borrowed
  // and dies with that node, so a caller that destroys the node must not touch the sprite
  // afterwards.
  Sprite* AddSprite(TextureId tex, Vec2 pos, int order = 0) {
    Node* n = engine.CreateNode("Sprite");
    n->SetLocalPosition({pos.x, pos.y, 0});
    return n->Add<Sprite>(tex, order);
  }

  Engine engine;
  // Borrowed from the node created in SetUp; the engine above must outlive every use of it.
  Camera* camera = nullptr;
};

// Centre and size are in world units with y pointing up. On the default screen a quad at {0.5, 0}
// with size {2, 2} covers pixel columns 220 to 420.
DrawQuad WorldQuad(Vec2 c, Vec2 s, Color color, int order = 0) {
  DrawQuad q;
  q.center = c;
  q.size = s;
  q.color = color;
  q.sortingOrder = order;
  return q;
}

// Same as WorldQuad, but centre and size are in screen pixels measured from the top-left corner
// with y pointing down.
DrawQuad ScreenQuad(Vec2 c, Vec2 s, Color color = {1, 1, 1, 1}) {
  DrawQuad q = WorldQuad(c, s, color);
  q.space = Space::Screen;
  return q;
}

}  // namespace

// ---- sprites ----

TEST_F(RenderTest, SpriteBoundsFollowPictureScaleAndRotation) {
  TextureId wheel = Textures::Add("test/bounds-512", Solid(512, 512, {255, 255, 255}));
  TextureId knife = Textures::Add("test/bounds-100x200", Solid(100, 200, {255, 255, 255}));
  struct Case {
    const char* name;
    TextureId tex;
    float ppu;
    // Left at zero, the size comes from the picture divided by pixels per unit; otherwise it
    // replaces that size in world units and the picture no longer counts.
    Vec2 sizeOverride;
    Vec3 scale;
    float rotation;
    Vec2 position;
    Vec2 wantSize;
  };
  // A 1 x 2 rectangle turned by 45 degrees has a box of (1 + 2) x cos 45 = 3 / sqrt(2) on both
  // sides, which equals 1.5 x sqrt(2), about 2.12.
  const float s2 = std::sqrt(2.0f);
  // Sizes follow picture / ppu x scale, then the turn: 512 / 100 = 5.12, and at half scale 2.56. A
  // negative scale must still give a positive size, and a quarter turn swaps width and height.
  const Case cases[] = {
      {"wheel at scale 1", wheel, 100, {}, {1, 1, 1}, 0, {0, 0}, {5.12f, 5.12f}},
      {"wheel scaled down", wheel, 100, {}, {0.5f, 0.5f, 1}, 0, {1, 2}, {2.56f, 2.56f}},
      {"denser pixels", wheel, 200, {}, {1, 1, 1}, 0, {0, 0}, {2.56f, 2.56f}},
      {"knife upright", knife, 100, {}, {1, 1, 1}, 0, {0, 0}, {1, 2}},
      {"knife lying", knife, 100, {}, {1, 1, 1}, 90, {0, 0}, {2, 1}},
      {"knife at 45", knife, 100, {}, {1, 1, 1}, 45, {0, 0}, {1.5f * s2, 1.5f * s2}},
      {"uneven scale", knife, 100, {}, {2, 0.5f, 1}, 0, {0, 0}, {2, 1}},
      {"mirrored", knife, 100, {}, {-1, 1, 1}, 0, {0, 0}, {1, 2}},
      {"world size override", knife, 100, {0.4f, 1.6f}, {1, 1, 1}, 90, {3, 0}, {1.6f, 0.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sprites of earlier cases stay in the scene. That does no harm here, because the bounds are
    // asked of one sprite and nothing is drawn.
    Sprite* s = AddSprite(c.tex, c.position);
    s->pixelsPerUnit = c.ppu;
    s->size = c.sizeOverride;
    s->node()->SetLocalScale(c.scale);
    s->node()->SetLocalRotation(c.rotation);
    Bounds b = s->Bounds();
    // Turning goes through sine and cosine, so even a quarter turn is not exact in floats and
    // needs a small tolerance.
    EXPECT_NEAR(b.Size().x, c.wantSize.x, 1e-4f);
    EXPECT_NEAR(b.Size().y, c.wantSize.y, 1e-4f);
    EXPECT_NEAR(b.Center().x, c.position.x, 1e-4f);
    EXPECT_NEAR(b.Center().y, c.position.y, 1e-4f);
  }
}

TEST_F(RenderTest, SpriteBoundsIncludeTheParentsTransform) {
  TextureId knife = Textures::Add("test/bounds-100x200", Solid(100, 200, {255, 255, 255}));
  Node* wheel = engine.CreateNode("Wheel");
  wheel->SetLocalPosition({1, 1, 0});
  wheel->SetLocalScale(2.0f);
  // Positive angles turn counterclockwise. The child's offset {0, -1} is first scaled to {0, -2},
  // then turned to {2, 0}, then moved by {1, 1}, which puts its centre at {3, 1}.
  wheel->SetLocalRotation(90);
  Node* k = engine.CreateNode("Knife", wheel);
  k->SetLocalPosition({0, -1, 0});  // below the wheel's centre, before the turn
  Sprite* s = k->Add<Sprite>(knife);
  Bounds b = s->Bounds();
  // Twice as big and turned a quarter: lying, 4 wide and 2 tall, right of the wheel's centre.
  EXPECT_NEAR(b.Size().x, 4, 1e-4f);
  EXPECT_NEAR(b.Size().y, 2, 1e-4f);
  EXPECT_NEAR(b.Center().x, 3, 1e-4f);
  EXPECT_NEAR(b.Center().y, 1, 1e-4f);
}

TEST_F(RenderTest, CollectVisitsEnabledDrawablesOnActiveNodesDepthFirst) {
  // Tags each sprite with its sorting order, so the collected quads can be told apart by that
  // number alone. The explicit size keeps the sprites from depending on a picture.
  auto named = [&](const char* name, Node* parent, int order) {
    Node* n = engine.CreateNode(name, parent);
    Sprite* s = n->Add<Sprite>(0, order);
    s->size = {1, 1};
    return s;
  };
  Sprite* a = named("a", nullptr, 1);
  Sprite* a1 = named("a1", a->node(), 2);
  Sprite* a1x = named("a1x", a1->node(), 3);
  Sprite* a2 = named("a2", a->node(), 4);
  Sprite* b = named("b", nullptr, 5);
  Sprite* hidden = named("hidden", nullptr, 6);
  // Switches off the component only; its node stays active.
  hidden->SetEnabled(false);
  Sprite* off = named("off", nullptr, 7);
  named("under-off", off->node(), 8);
  // Takes the whole subtree out. The child "under-off" is active and enabled itself, yet must
  // vanish with its parent.
  off->node()->SetActive(false);
  (void)a1x, (void)a2, (void)b;

  DrawList list;
  Renderer::Collect(engine, list, {});
  std::vector<int> orders;
  for (const DrawQuad& q : list.quads) orders.push_back(q.sortingOrder);
  // The walk visits a, then a1 and its child a1x, then a2, and only then the next root b. Tags 6,
  // 7 and 8 are missing because of the disabled sprite and the inactive branch.
  EXPECT_EQ(orders, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(RenderTest, FadeSpriteEasesAlphaAndEndsWithTheNode) {
  Sprite* s = AddSprite(0, {0, 0});
  bool done = false;
  FadeSprite(s, 0.0f, 2.0f).OnComplete([&] { done = true; });
  // Sixty steps of 1/60 s make one second, half of the two second fade, so alpha has gone from 1
  // to about 0.5. The tolerance allows for a frame more or less at the start.
  for (int i = 0; i < 60; ++i) engine.Frame(1.0 / 60);
  EXPECT_NEAR(s->alpha(), 0.5f, 0.02f);  // linear: half way at half time
  EXPECT_FALSE(done);
  // One frame more than the remaining second needs, so that rounding in the sum of 1/60 steps
  // cannot leave the fade just short of its end.
  for (int i = 0; i < 61; ++i) engine.Frame(1.0 / 60);
  EXPECT_FLOAT_EQ(s->alpha(), 0.0f);
  EXPECT_TRUE(done);

  Sprite* other = AddSprite(0, {0, 0});
  FadeSprite(other, 0.0f, 1.0f);
  // The node goes while its one second fade is still pending. The 70 frames that follow run past
  // the planned end, so a tween that outlived its target would write to a dead sprite.
  engine.Destroy(other->node());
  for (int i = 0; i < 70; ++i) engine.Frame(1.0 / 60);  // no use of the dead sprite
  // The first fade has finished and the second must end with its node, so none may be left.
  EXPECT_EQ(engine.tweens().Count(), 0u);
  // A null sprite is allowed and yields a handle that is not active, so callers need not check
  // first.
  EXPECT_FALSE(FadeSprite(nullptr, 0, 1).active());
}

// ---- drawing ----

TEST_F(RenderTest, SortingOrderDecidesOverlapAndLaterSubmissionBreaksTies) {
  // Red covers columns 170 to 370 and blue 220 to 420. Column 290 therefore lies in the overlap,
  // 180 in red alone and 400 in blue alone.
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  // The negative pair shows that orders are compared as signed numbers: -5 is above -6. With equal
  // orders blue wins, as it is submitted second.
  struct Case {
    int redOrder, blueOrder;  // red is submitted first
    Rgb want;
  } cases[] = {
      {1, 0, {255, 0, 0}},
      {0, 1, {0, 0, 255}},
      {0, 0, {0, 0, 255}},
      {-5, -6, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.redOrder << " vs " << c.blueOrder);
    DrawList list;
    list.Add(WorldQuad({0, 0}, {2, 2}, red, c.redOrder));
    list.Add(WorldQuad({0.5f, 0}, {2, 2}, blue, c.blueOrder));
    Image img = Draw(list);
    EXPECT_TRUE(Near(PixelAt(img, 290, 480), c.want));       // where both overlap
    EXPECT_TRUE(Near(PixelAt(img, 180, 480), {255, 0, 0}));  // red alone
    EXPECT_TRUE(Near(PixelAt(img, 400, 480), {0, 0, 255}));  // blue alone
  }
}

TEST_F(RenderTest, WorldItemsDrawUnderScreenItemsWhateverTheirOrder) {
  DrawList list;
  DrawQuad overlay = ScreenQuad({270, 480}, {100, 100}, {0, 1, 0, 1});
  list.Add(overlay);
  // Submitted later and with a far higher order than the overlay, which has order 0. Either rule
  // would put it on top if the space were not decided first.
  list.Add(WorldQuad({0, 0}, {2, 2}, {1, 0, 0, 1}, 1000));
  EXPECT_TRUE(Near(PixelAt(Draw(list), 270, 480), {0, 255, 0}));
}

TEST_F(RenderTest, ScreenItemsLayerByCanvasOrderThenSubmission) {
  // A text of a higher canvas submitted before a panel of a lower one still lands on top;
  // within one order the later item covers the earlier.
  DrawList list;
  DrawText label;
  label.text = "III";
  label.boxMin = {170, 430};
  label.boxSize = {200, 100};
  label.pixelSize = 90;
  label.color = {1, 0, 0, 1};
  label.sortingOrder = 2;
  list.Add(label);
  DrawQuad panel = ScreenQuad({270, 480}, {300, 200}, {0, 0, 1, 1});
  panel.sortingOrder = 1;
  list.Add(panel);
  // Spans rows 570 to 670 while the panel ends at row 580. The ten shared rows are where the tie
  // between two items of order 1 can be seen, hence the sample at row 575.
  DrawQuad later = ScreenQuad({270, 620}, {100, 100}, {0, 1, 0, 1});
  later.sortingOrder = 1;
  list.Add(later);
  Image img = Draw(list);
  // Counts nearly pure red inside the label's box. Blended pixels at the glyph edges do not pass
  // the tolerance, so the count stands for solid strokes over the blue panel.
  int red = 0;
  for (int y = 430; y < 530; ++y)
    for (int x = 170; x < 370; ++x)
      if (Near(PixelAt(img, x, y), {255, 0, 0}, 10)) ++red;
  EXPECT_GT(red, 300);
  EXPECT_TRUE(Near(PixelAt(img, 270, 575), {0, 255, 0}));  // over the panel's lower edge
  // Inside the panel, which starts at column 120, but left of the label's box at 170, so only blue
  // may show.
  EXPECT_TRUE(Near(PixelAt(img, 150, 400), {0, 0, 255}));
}

TEST_F(RenderTest, FillsRevealTheExpectedPart) {
  // A 400 px white square centred on the screen; sample points well inside each region.
  const Vec2 topRight{370, 380}, bottomRight{370, 580}, bottomLeft{170, 580}, topLeft{170, 380};
  struct Case {
    const char* name;
    FillMethod fill;
    float amount;
    // In degrees, counterclockwise as seen on the screen. It turns the fill's starting edge along
    // with the quad.
    float rotation;
    // Points that must show the white quad, and points that must still show the black background.
    std::vector<Vec2> covered, clear;
  } cases[] = {
      {"radial quarter",
       FillMethod::Radial360,
       0.25f,
       0,
       {topRight},
       {bottomRight, bottomLeft, topLeft}},
      {"radial half",
       FillMethod::Radial360,
       0.5f,
       0,
       {topRight, bottomRight},
       {bottomLeft, topLeft}},
      {"radial three quarters",
       FillMethod::Radial360,
       0.75f,
       0,
       {topRight, bottomRight, bottomLeft},
       {topLeft}},
      // An eighth: the part of the top-right quadrant nearer 12 o'clock.
      {"radial eighth", FillMethod::Radial360, 0.125f, 0, {{300, 300}}, {{450, 450}, topLeft}},
      {"radial quarter turned left",
       FillMethod::Radial360,
       0.25f,
       90,
       {topLeft},
       {topRight, bottomRight, bottomLeft}},
      {"radial nothing", FillMethod::Radial360, 0, 0, {}, {topRight, bottomLeft}},
      {"horizontal quarter", FillMethod::Horizontal, 0.25f, 0, {{100, 480}}, {{200, 480}}},
      {"horizontal quarter upside down",
       FillMethod::Horizontal,
       0.25f,
       180,
       {{440, 480}},
       {{340, 480}, {100, 480}}},
      {"horizontal full", FillMethod::Horizontal, 1, 0, {{100, 480}, {440, 480}}, {}},
  };
  // Radial fills start at 12 o'clock and run clockwise. For the eighth, {300, 300} lies about 9
  // degrees from the top and is inside the 45 degree wedge, while {450, 450} lies at about 81 and
  // is not. Horizontal fills start at the left: a quarter of 400 pixels covers columns 70 to 170,
  // and turned by 180 it covers 370 to 470.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    DrawQuad q = ScreenQuad({270, 480}, {400, 400});
    q.fill = c.fill;
    q.fillAmount = c.amount;
    q.rotationDeg = c.rotation;
    list.Add(q);
    Image img = Draw(list);
    for (Vec2 p : c.covered)
      EXPECT_TRUE(Near(PixelAt(img, int(p.x), int(p.y)), {255, 255, 255}))
          << "at " << p.x << "," << p.y;
    for (Vec2 p : c.clear)
      EXPECT_TRUE(Near(PixelAt(img, int(p.x), int(p.y)), {0, 0, 0})) << "at " << p.x << "," << p.y;
  }
}

TEST_F(RenderTest, TintAlphaAndAdditiveBlending) {
  // On a white picture the product of picture and tint is the tint itself, so each wanted colour
  // follows from tint, alpha and background alone.
  TextureId white = Textures::Add("test/white", Solid(8, 8, {255, 255, 255}));
  // The grey background is 0.2 x 255 = 51. Half alpha over it gives 127.5 + 25.5 = 153. Additive
  // drawing keeps the whole background: 51 + 0.25 x 255 = 115 for the faint case, and the red
  // channel of 51 + 255 stops at 255.
  struct Case {
    const char* name;
    Color tint;
    bool additive;
    Color background;
    Rgb want;
  } cases[] = {
      {"red tint", {1, 0, 0, 1}, false, {0, 0, 0, 1}, {255, 0, 0}},
      {"half tint", {0.5f, 0.5f, 1, 1}, false, {0, 0, 0, 1}, {128, 128, 255}},
      {"half alpha over black", {1, 1, 1, 0.5f}, false, {0, 0, 0, 1}, {128, 128, 128}},
      {"half alpha over grey", {1, 1, 1, 0.5f}, false, {0.2f, 0.2f, 0.2f, 1}, {153, 153, 153}},
      {"additive red", {1, 0, 0, 1}, true, {0.2f, 0.2f, 0.2f, 1}, {255, 51, 51}},
      {"additive faint", {1, 1, 1, 0.25f}, true, {0.2f, 0.2f, 0.2f, 1}, {115, 115, 115}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite* s = AddSprite(white, {0, 0});
    s->size = {1, 1};
    s->color = c.tint;
    s->additive = c.additive;
    camera->background = c.background;
    // Goes through the scene rather than a hand-made list, so the sprite's own colour and additive
    // fields are tested on their way to the renderer.
    Image img = RenderOffscreen(engine, 540, 960);
    EXPECT_TRUE(Near(PixelAt(img, 270, 480), c.want, 4));
    // The sprite covers columns 220 to 320, so column 100 shows what the background looks like
    // without it.
    EXPECT_TRUE(Near(PixelAt(img, 100, 480),
                     {int(c.background.r * 255 + 0.5f), int(c.background.g * 255 + 0.5f),
                      int(c.background.b * 255 + 0.5f)}));
    // The next case puts its sprite in the same place, and with half alpha a left-over one would
    // shine through. It has to be gone before the next render, and no engine frame runs in
    // between.
    engine.DestroyImmediate(s->node());
  }
}

TEST_F(RenderTest, HiddenSpritesAreNotDrawn) {
  TextureId white = Textures::Add("test/white", Solid(8, 8, {255, 255, 255}));
  Sprite* s = AddSprite(white, {0, 0});
  // Shows that the sprite is visible to begin with; without this the black results below would
  // prove nothing.
  EXPECT_TRUE(Near(PixelAt(RenderOffscreen(engine, 540, 960), 270, 480), {255, 255, 255}));
  s->SetEnabled(false);
  EXPECT_TRUE(Near(PixelAt(RenderOffscreen(engine, 540, 960), 270, 480), {0, 0, 0}));
  // Enabled again, so that the inactive node is the only thing left that can hide the sprite.
  s->SetEnabled(true);
  s->node()->SetActive(false);
  EXPECT_TRUE(Near(PixelAt(RenderOffscreen(engine, 540, 960), 270, 480), {0, 0, 0}));
}

TEST_F(RenderTest, ReplacedPicturesAreUploadedAgain) {
  TextureId id = Textures::Add("test/replaced", Solid(8, 8, {255, 0, 0}));
  // A fixed world size keeps the centre pixel covered whatever the size of the replacement
  // picture.
  AddSprite(id, {0, 0})->size = {1, 1};
  OffscreenTarget target(540, 960);  // one renderer, so its texture cache is in play
  EXPECT_TRUE(Near(PixelAt(target.Render(engine), 270, 480), {255, 0, 0}));
  // Adding under a known name replaces the picture behind the same id. The sprite is not touched
  // and must still show the new one.
  Textures::Add("test/replaced", Solid(8, 8, {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(target.Render(engine), 270, 480), {0, 255, 0}));
  // A 16 x 4 picture does not fit a texture made for 8 x 8, so this covers a change of dimensions
  // as well as of content.
  Textures::Add("test/replaced", Solid(16, 4, {0, 0, 255}));  // another size
  EXPECT_TRUE(Near(PixelAt(target.Render(engine), 270, 480), {0, 0, 255}));
  // The counter runs on over all frames of this renderer: one upload for each of the three
  // pictures.
  EXPECT_EQ(target.renderer().stats().textureUploads, 3);
  // Nothing has changed since the last render, so the cached texture must be used and the count
  // stays at 3.
  target.Render(engine);
  EXPECT_EQ(target.renderer().stats().textureUploads, 3);
}

TEST_F(RenderTest, ClipRectsLimitScreenItems) {
  DrawList list;
  DrawQuad q = ScreenQuad({270, 480}, {400, 400});
  // On, then left, top, width and height in screen pixels: only columns 200 to 300 and rows 400 to
  // 500 may show. Both black samples lie inside the quad itself, so only the clip can have removed
  // them.
  q.clip = {true, 200, 400, 100, 100};
  list.Add(q);
  Image img = Draw(list);
  EXPECT_TRUE(Near(PixelAt(img, 250, 450), {255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(img, 150, 450), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(img, 250, 550), {0, 0, 0}));
}

TEST(Letterbox, FitsA9By16AreaInAnyOutput) {
  // The limiting side is kept and the other follows from 9:16. For 1600 x 900 the width is 900 x 9
  // / 16 = 506.25, cut to 506, and the bars are (1600 - 506) / 2 = 547 wide. An output without
  // width gives an empty viewport.
  struct Case {
    Vec2 output;
    Viewport want;
  } cases[] = {
      {{540, 960}, {0, 0, 540, 960}},
      {{1600, 900}, {547, 0, 506, 900}},  // wide: bars left and right
      {{450, 1000}, {0, 100, 450, 800}},  // tall: bars above and below
      {{1080, 2340}, {0, 210, 1080, 1920}},
      {{0, 900}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.output.x << "x" << c.output.y);
    EXPECT_EQ(LetterboxViewport(c.output), c.want);
  }
  Viewport vp{547, 0, 506, 900};
  // The way back from output to screen pixels: 253 of 506 columns is half, so x = 270 of 540, and
  // 450 of 900 rows gives y = 480 of 960.
  Vec2 p = OutputToScreen({547 + 253, 450}, vp, {540, 960});
  EXPECT_NEAR(p.x, 270, 1e-3);
  EXPECT_NEAR(p.y, 480, 1e-3);
}

TEST_F(RenderTest, CameraViewFillsTheLetterboxedViewportOnAWideOutput) {
  // The whole visible area in green, and a red strip far wider than the view near the bottom.
  Vec2 view = camera->ViewSize(engine.screenPixels());
  DrawList list;
  list.Add(WorldQuad({0, 0}, view, {0, 1, 0, 1}));
  // Order 1 puts the strip above the green. At 50 units it is far wider than the 5.4 unit view, so
  // it would run across both bars if the renderer did not cut it off.
  list.Add(WorldQuad({0, -4}, {50, 0.5f}, {1, 0, 0, 1}, 1));
  OffscreenTarget target(1600, 900);
  target.renderer().Draw(list, camera, engine.screenPixels());
  Image img = target.Pixels();
  const Viewport vp = target.renderer().viewport();
  // All sample columns below are counted from these edges, so the test stops here if the viewport
  // differs.
  ASSERT_EQ(vp, (Viewport{547, 0, 506, 900}));
  const Color bar = target.renderer().barColor;
  // Adding 0.5 before the cast rounds to the nearest byte instead of cutting down.
  const Rgb barRgb{int(bar.r * 255 + 0.5f), int(bar.g * 255 + 0.5f), int(bar.b * 255 + 0.5f)};
  // The right edge is inclusive: the last column of the play area is 1052.
  const int left = 547, right = 547 + 506 - 1;
  EXPECT_TRUE(Near(PixelAt(img, left + 2, 2), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(img, right - 2, 897), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(img, left - 3, 2), barRgb));
  EXPECT_TRUE(Near(PixelAt(img, right + 3, 897), barRgb));
  // World y = -4 is 4/4.8 of the half height below the centre.
  const int stripY = int(450 + 450 * 4 / 4.8f);
  EXPECT_TRUE(Near(PixelAt(img, left + 5, stripY), {255, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(img, left - 5, stripY), barRgb));  // clipped at the play area
  EXPECT_TRUE(Near(PixelAt(img, 10, stripY), barRgb));
}

TEST_F(RenderTest, ScreenItemsScaleWithThePlayArea) {
  // The top-left tenth of the 540 x 960 screen, on an output twice as big.
  DrawList list;
  // Covers 54 x 96 screen pixels, which become 108 x 192 on the doubled output. Column 100 and row
  // 180 are inside; column 115 and row 200 are just outside.
  list.Add(ScreenQuad({27, 48}, {54, 96}));
  Image img = Draw(list, 1080, 1920);
  EXPECT_TRUE(Near(PixelAt(img, 100, 180), {255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(img, 115, 180), {0, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(img, 100, 200), {0, 0, 0}));
}

TEST_F(RenderTest, TextInkStaysInItsBoxAndFollowsAlignment) {
  struct Ink {
    // The extremes start the wrong way round, so the first ink pixel sets them all. If no ink is
    // found maxX stays -1, which the test checks before it trusts the other values.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, outline = 0;
  };
  // Renders the same text with the given alignment and outline, then scans the whole image, not
  // just the box, so that ink outside it is noticed too.
  auto ink = [&](HAlign align, float outline) {
    DrawList list;
    DrawText t;
    t.text = "Score 42";
    t.boxMin = {100, 400};
    t.boxSize = {340, 100};
    t.pixelSize = 40;
    t.hAlign = align;
    t.outlinePx = outline;
    t.outlineColor = {1, 0, 0, 1};
    list.Add(t);
    Image img = Draw(list);
    Ink k;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        Rgb p = PixelAt(img, x, y);
        // Strong red with strong green is the white text; strong red with hardly any green is the
        // red outline. Shades between the two, found at blended edges, are counted as neither.
        if (p.r > 200 && p.g > 200) {
          k.minX = std::min(k.minX, x), k.maxX = std::max(k.maxX, x);
          k.minY = std::min(k.minY, y), k.maxY = std::max(k.maxY, y);
        } else if (p.r > 200 && p.g < 60) {
          ++k.outline;
        }
      }
    return k;
  };
  Ink left = ink(HAlign::Left, 0), center = ink(HAlign::Center, 0), right = ink(HAlign::Right, 0);
  ASSERT_GE(left.maxX, 0) << "no text drawn";
  for (const Ink* k : {&left, &center, &right}) {
    EXPECT_GE(k->minX, 100);
    EXPECT_LE(k->maxX, 440);
    EXPECT_GE(k->minY, 400);
    EXPECT_LE(k->maxY, 500);
    EXPECT_EQ(k->outline, 0);
  }
  // The box spans columns 100 to 440. Ten pixels of slack at either end leave room for the blank
  // margin that glyphs carry at their sides.
  EXPECT_LT(left.minX, 110);
  EXPECT_GT(right.maxX, 430);
  // The box centre is 100 + 340 / 2 = 270. The first and last glyph have different margins, so the
  // ink may sit a few pixels off.
  EXPECT_NEAR((center.minX + center.maxX) / 2.0, 270, 6);
  EXPECT_GT(ink(HAlign::Center, 2).outline, 100);
}

// ---- screenshots and the headless runner ----

namespace {

// Records what the input looks like on each frame.
class InputLog : public Cloneable<InputLog, Behaviour> {
 public:
  struct Seen {
    unsigned long long frame;
    char what;  // 'd' down, 'u' up, 'b' back
    Vec2 pos;
  };
  // Borrowed, and it must be set before the first frame with input, as OnFrame does not check it.
  // No frame may run once the vector it points to is gone.
  std::vector<Seen>* out = nullptr;
  // Within one frame the entries come in the fixed order down, up, back, which the tests rely on
  // when they index the log. Held state and the release of the back key are not recorded.
  void OnFrame() override {
    const InputState& in = engine().input();
    auto frame = engine().time().frameCount;
    if (in.pointerDown) out->push_back({frame, 'd', in.pointerPos});
    if (in.pointerUp) out->push_back({frame, 'u', in.pointerPos});
    if (in.backDown) out->push_back({frame, 'b', {}});
  }
};

#if defined(__SANITIZE_ADDRESS__)
// In builds with the address sanitizer, leak checking is off for allocations made on this thread
// while an object of this type lives.
struct NotLeakChecked : __lsan::ScopedDisabler {};
#else
struct NotLeakChecked {};
#endif

std::filesystem::path TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("whirlwood-render-" + name);
  // The folder has a fixed name and is left behind after the test. Emptying it first keeps files
  // of an earlier run from satisfying the checks for existence.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

TEST_F(RenderTest, HeadlessRunWritesNonBlankScreenshots) {
  TextureId white = Textures::Add("test/white", Solid(8, 8, {255, 255, 255}));
  Sprite* s = AddSprite(white, {0, 1});
  s->size = {2, 2};
  s->color = {0.9f, 0.6f, 0.2f, 1};
  // Slanted edges are blended with the background, which adds shades to the colour count below.
  s->node()->SetLocalRotation(30);
  camera->background = {0.1f, 0.2f, 0.3f, 1};
  // A component that is no sprite, to show that whatever is Drawable reaches the screenshot.
  struct Label : Cloneable<Label>, Drawable {
    void CollectDraw(DrawList& list, const DrawContext&) override {
      DrawText t;
      t.text = "Smoke";
      t.boxMin = {0, 800};
      t.boxSize = {540, 100};
      t.pixelSize = 60;
      list.Add(t);
    }
  };
  engine.CreateNode("Label")->Add<Label>();

  auto dir = TempDir("shots");
  // Half a second at 60 frames per second is 30 frames. One numbered picture for every 10 of them
  // makes 0000 to 0002, besides the plain file.
  AppOptions o = ParseAppOptions({"--seconds", "0.5", "--screenshot", (dir / "shot.png").string(),
                                  "--screenshot-every", "10"})
                     .options;
  ASSERT_EQ(RunHeadless(engine, o), 0);
  for (const char* f : {"shot.png", "shot-0000.png", "shot-0001.png", "shot-0002.png"})
    EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;
  EXPECT_FALSE(std::filesystem::exists(dir / "shot-0003.png"));

  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the loader expand to RGBA whatever the file holds, so the loop can
  // step by 4 bytes. The buffer must be released with stbi_image_free.
  unsigned char* px = stbi_load((dir / "shot.png").string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  std::set<uint32_t> colours;
  int unlikeBackground = 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* p = px + i * 4;
    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    // 26, 51 and 77 are the background 0.1, 0.2 and 0.3 in bytes. The three differences are added
    // up, and more than 30 counts as something drawn.
    if (std::abs(p[0] - 26) + std::abs(p[1] - 51) + std::abs(p[2] - 77) > 30) ++unlikeBackground;
  }
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 20u);              // edges and text give many shades
  // The sprite of 2 x 2 units covers about 200 x 200 = 40000 pixels, twice what is asked for here.
  EXPECT_GT(unlikeBackground, 2 * 100 * 100);  // at least the sprite's area
}

TEST_F(RenderTest, HeadlessTapsLandOnTheirFramesAndPixels) {
  std::vector<InputLog::Seen> seen;
  engine.CreateNode("Log")->Add<InputLog>()->out = &seen;
  // A wide output: the play area is 506 x 900 from x = 547, so screen pixels are output / 0.9375.
  AppOptions o = ParseAppOptions({"--seconds", "1", "--size", "1600x900", "--tap",
                                  "0.25,0.5@800,450", "--back", "0.75"})
                     .options;
  ASSERT_EQ(RunHeadless(engine, o), 0);
  // The run replaces the default screen size with the size of the play area, and input positions
  // are given in those pixels.
  EXPECT_EQ(engine.screenPixels(), (Vec2{506, 900}));
  // Each of the two taps gives a press and a release, and the back key gives one entry.
  ASSERT_EQ(seen.size(), 5u);
  // Times turn into frames at 60 per second: 0.25 s is frame 15, 0.5 s is 30 and 0.75 s is 45. A
  // release follows its press one frame later.
  EXPECT_EQ(seen[0].frame, 15u);
  EXPECT_EQ(seen[0].what, 'd');
  EXPECT_EQ(seen[0].pos, (Vec2{253, 450}));  // the centre
  EXPECT_EQ(seen[1].frame, 16u);
  EXPECT_EQ(seen[1].what, 'u');
  EXPECT_EQ(seen[2].frame, 30u);
  EXPECT_EQ(seen[2].what, 'd');
  // The given output position loses the bar: 800 - 547 = 253. The first tap had no position and
  // landed on the same spot, the centre of the play area.
  EXPECT_NEAR(seen[2].pos.x, 253, 1e-3);
  EXPECT_NEAR(seen[2].pos.y, 450, 1e-3);
  EXPECT_EQ(seen[3].frame, 31u);
  EXPECT_EQ(seen[4].frame, 45u);
  EXPECT_EQ(seen[4].what, 'b');
}

TEST(InputFeed, GivesEachPressAndReleaseItsOwnFrame) {
  InputFeed feed;
  InputState in;
  // All events are queued before the first frame, so the feed alone decides how they are spread
  // out.
  feed.Tap({10, 20});
  feed.PointerDown({30, 40});
  feed.PointerMove({35, 45});
  feed.Back();
  std::vector<std::string> frames;
  for (int i = 0; i < 4; ++i) {
    // Hands over what fits into one frame. The release of the tap waits for the second frame and
    // the next press for the third, while the move joins its press there, so that frame already
    // reads 35. The back key runs alongside the pointer.
    feed.Apply(in);
    std::string f;
    if (in.pointerDown) f += "down ";
    if (in.pointerUp) f += "up ";
    if (in.backDown) f += "back ";
    if (in.backUp) f += "backup ";
    f += std::to_string(int(in.pointerPos.x));
    frames.push_back(f);
    // Clears the flags that last one frame; the pointer position and the held state carry on into
    // the next.
    in.EndFrame();
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"down back 10", "up backup 10", "down 35", "35"}));
  // The second press was never released, so it is still held after the queue has run dry.
  EXPECT_TRUE(in.pointerHeld);
  EXPECT_TRUE(feed.Empty());
}

TEST(WindowApp, TurnsWindowEventsIntoInputPausesAndQuit) {
  // SDL's offscreen video driver: a real window runner with no display.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Both hints must be set before the window is opened, since SDL reads them when it sets up video
  // and the renderer.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  Log::SetEcho(false);
  Engine engine;
  std::vector<InputLog::Seen> seen;
  engine.CreateNode("Log")->Add<InputLog>()->out = &seen;
  AppOptions options = ParseAppOptions({"--size", "900x800"}).options;
  // SDL's video side keeps allocations in system libraries it unloads at the end, which the
  // leak checker would blame on this test.
  [[maybe_unused]] NotLeakChecked quiet;
  // Declared after the engine and the leak check guard, so it is destroyed before both and its
  // clean-up still finds them in place.
  WindowApp app(engine, options);
  if (!app.Open()) GTEST_SKIP() << "no offscreen video driver here";
  // A wide window: the play area is 450 x 800 from x = 225.
  EXPECT_EQ(engine.screenPixels(), (Vec2{450, 800}));
  ASSERT_TRUE(app.RunFrame());
  // Opening and the first frame may use up frame numbers, so later checks count from here.
  const auto start = engine.time().frameCount;

  // SDL copies the event into its queue, so the same variable can be altered and pushed again. A
  // result of 1 means it was queued.
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_LEFT;
  // The play area starts at column 225, so the click should arrive at x = 100.
  button.button.x = 325;
  button.button.y = 200;
  push(button);
  button.type = SDL_MOUSEBUTTONUP;
  push(button);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  push(key);
  key.type = SDL_KEYUP;
  push(key);
  ASSERT_TRUE(app.RunFrame());
  // Press and release were pushed together, but the release is held back by one frame, so a second
  // one is needed to see it.
  ASSERT_TRUE(app.RunFrame());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].what, 'd');
  EXPECT_EQ(seen[0].frame, start + 1);
  EXPECT_EQ(seen[0].pos, (Vec2{100, 200}));  // window pixels to play-area pixels
  EXPECT_EQ(seen[1].what, 'b');
  EXPECT_EQ(seen[1].frame, start + 1);
  EXPECT_EQ(seen[2].what, 'u');
  EXPECT_EQ(seen[2].frame, start + 2);

  SDL_Event win{};
  win.type = SDL_WINDOWEVENT;
  win.window.event = SDL_WINDOWEVENT_MINIMIZED;
  push(win);
  ASSERT_TRUE(app.RunFrame());
  EXPECT_TRUE(engine.paused());
  // While paused RunFrame still returns true, so the caller's loop goes on and can notice the
  // window coming back.
  ASSERT_TRUE(app.RunFrame());
  EXPECT_EQ(engine.time().frameCount, start + 2);  // no frames while away
  win.window.event = SDL_WINDOWEVENT_RESTORED;
  push(win);
  ASSERT_TRUE(app.RunFrame());
  EXPECT_FALSE(engine.paused());
  EXPECT_EQ(engine.time().frameCount, start + 3);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(app.RunFrame());
  EXPECT_TRUE(app.quitting());
  Log::SetEcho(true);
}

// ---- command line ----

TEST(AppOptions, ParsesGoodCommandLines) {
  auto parse = [](std::vector<std::string> args) {
    ParsedOptions p = ParseAppOptions(args);
    // A failed parse is reported with its message but does not stop the test; the options are
    // returned all the same.
    EXPECT_TRUE(p.ok()) << p.error;
    return p.options;
  };
  AppOptions o = parse({"--headless", "--seconds", "2.5", "--seed", "42", "--data-dir", "/tmp/d"});
  EXPECT_TRUE(o.headless);
  EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
  EXPECT_EQ(*o.seed, 42u);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.Size(), (Vec2{540, 960}));
  // Without a size option the window is 450 x 800, while the headless run above defaults to 540 x
  // 960.
  EXPECT_EQ(parse({}).Size(), (Vec2{450, 800}));
  EXPECT_FALSE(parse({}).seed.has_value());
  EXPECT_DOUBLE_EQ(parse({"--headless"}).HeadlessSeconds(), 5);

  using K = ScriptedInput::Kind;
  // A comma separates times, but after an @ the next two numbers are a position: in
  // "1,2.5@10,20,3" the 3 is a time again. Taps and back presses end up in one list sorted by
  // time, whatever their order on the command line.
  struct Case {
    std::vector<std::string> args;
    std::vector<ScriptedInput> want;
  } cases[] = {
      {{"--tap", "1"}, {{K::Tap, 1, {}}}},
      {{"--tap", "1,2.5@10,20,3"}, {{K::Tap, 1, {}}, {K::Tap, 2.5, Vec2{10, 20}}, {K::Tap, 3, {}}}},
      {{"--tap=0@0,0"}, {{K::Tap, 0, Vec2{0, 0}}}},
      {{"--back", "2,0.5", "--tap", "1"}, {{K::Back, 0.5, {}}, {K::Tap, 1, {}}, {K::Back, 2, {}}}},
      {{"--tap", "1", "--tap", "0.5"}, {{K::Tap, 0.5, {}}, {K::Tap, 1, {}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.args).inputs, c.want) << c.args.back();

  // Values may follow as the next argument or after an equals sign; both forms appear here.
  AppOptions sized = parse({"--size", "800x600", "--screenshot", "a.png", "--screenshot-every=3"});
  EXPECT_EQ(sized.Size(), (Vec2{800, 600}));
  EXPECT_EQ(sized.screenshot, "a.png");
  EXPECT_EQ(sized.screenshotEvery, 3);
  EXPECT_EQ(parse({"--size=320X480"}).Size(), (Vec2{320, 480}));
  EXPECT_TRUE(parse({"-h"}).help);
}

TEST(AppOptions, ReportsBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    // Only a telling part is compared, so the wording around it can change without breaking the
    // test.
    const char* error;  // a part of the message
  } cases[] = {
      {{"--seconds", "-1"}, "--seconds"},
      {{"--seconds", "abc"}, "--seconds"},
      {{"--seconds"}, "needs a value"},
      {{"--size", "800"}, "--size"},
      {{"--size", "0x600"}, "--size"},
      {{"--size", "800x600x2"}, "--size"},
      {{"--tap", "1,x"}, "\"x\" is not a time"},
      {{"--tap", "-2"}, "--tap"},
      {{"--tap", "1@5"}, "needs x,y"},
      {{"--tap", "1@5,y"}, "pixel position"},
      {{"--tap", ""}, "--tap"},
      {{"--back", "1@2,3"}, "no position"},
      {{"--seed", "-3"}, "--seed"},
      {{"--seed", "99999999999999999999999"}, "--seed"},
      {{"--screenshot-every", "0", "--screenshot", "a.png"}, "--screenshot-every"},
      {{"--screenshot-every", "5"}, "needs --screenshot"},
      {{"--data-dir", ""}, "--data-dir"},
      {{"--headless=1"}, "takes no value"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"stray"}, "unexpected argument"},
  };
  for (const Case& c : cases) {
    ParsedOptions p = ParseAppOptions(c.args);
    EXPECT_FALSE(p.ok()) << c.args[0];
    EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
  }
}

TEST(AppOptions, DataFolderAndNumberedFiles) {
  // getenv gives null for an unset variable, and a string must not be built from null, hence the
  // empty fallback.
  std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(DefaultDataDir(), "/xdg/whirlwood");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(DefaultDataDir(), "/home/ann/.local/share/whirlwood");
  // If the variable was unset before the test it stays unset, as an empty value is a different
  // state.
  if (!oldXdg.empty()) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
  setenv("HOME", oldHome.c_str(), 1);

  // The number goes before the extension, padded to four digits. A dot in a folder name or at the
  // start of a file name does not begin an extension, so there the number goes to the end.
  EXPECT_EQ(NumberedPath("out.png", 3), "out-0003.png");
  EXPECT_EQ(NumberedPath("shots/out.png", 12), "shots/out-0012.png");
  EXPECT_EQ(NumberedPath("dir.v2/shot", 1), "dir.v2/shot-0001");
  EXPECT_EQ(NumberedPath(".hidden", 0), ".hidden-0000");
}
