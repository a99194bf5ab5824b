// UI controls on real engine frames: hit-testing across canvases, groups and masks, buttons,
// toggles, the paged view, canvas scaling and layouts.
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/gfx/Renderer.h"

using namespace eng;

namespace {

// A 540 x 960 screen shows the 1080 x 1920 canvas at half size: canvas (x, y up) lands on
// screen (x / 2, 960 - y / 2).
class UiTest : public ::testing::Test {
 protected:
  UiTest() : engine(Config()), ui(UiSystem::Install(engine)) {}
  static EngineConfig Config() {
    EngineConfig c;
    c.screenPixels = {540, 960};
    return c;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60.0);
  }
  // Halves the canvas point and turns y over, as the screen's y runs down: (540, 300) lands on
  // (270, 810).
  static Vec2 Screen(Vec2 canvas) { return {canvas.x * 0.5f, 960 - canvas.y * 0.5f}; }

  Node* Canvas(const std::string& name, int sortOrder) {
    Node* n = engine.CreateNode(name);
    n->Add<UiCanvas>()->sortOrder = sortOrder;
    n->Add<UiRect>()->Stretch();
    return n;
  }
  // A rect centred at `center` measured from the parent's bottom-left corner.
  Node* Box(Node* parent, const std::string& name, Vec2 center, Vec2 size) {
    Node* n = engine.CreateNode(name, parent);
    n->Add<UiRect>()->Place({0, 0}, center, size);
    return n;
  }
  // The image gives the pointer something to hit; without it the button has no surface of its own
  // here. The listener keeps the clicks pointer, so the counter must outlive the button's last
  // tap.
  UiButton* Button(Node* parent, const std::string& name, Vec2 center, Vec2 size, int* clicks) {
    Node* n = Box(parent, name, center, size);
    n->Add<UiImage>();
    auto* b = n->Add<UiButton>();
    b->AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Each pointer event gets a frame of its own, so the UI has dealt with the press before a move
  // or release arrives.
  void Press(Vec2 p) {
    engine.input().PressPointer(p);
    Step();
  }
  void MoveTo(Vec2 p) {
    engine.input().MovePointer(p);
    Step();
  }
  void Release(Vec2 p) {
    engine.input().ReleasePointer(p);
    Step();
  }
  void Tap(Vec2 p) {
    Press(p);
    Release(p);
  }

  // Must stay above ui: members are built in the order they are declared, and ui's initialiser
  // needs a finished engine.
  Engine engine;
  UiSystem& ui;
};

TEST_F(UiTest, InstallGivesTheEnginesOneSystem) {
  // A second Install returns the system already there. Of only looks, so it gives null for an
  // engine that has none.
  EXPECT_EQ(&UiSystem::Install(engine), &ui);
  EXPECT_EQ(UiSystem::Of(engine), &ui);
  Engine other;
  EXPECT_EQ(UiSystem::Of(other), nullptr);
  EXPECT_NE(&UiSystem::Install(other), &ui);
}

TEST_F(UiTest, HigherCanvasWinsWhateverTheTreeOrder) {
  // The high canvas is made first, so tree order alone would put the low one on top.
  int high = 0, low = 0;
  Node* highCanvas = Canvas("High", 5);
  Button(highCanvas, "A", {540, 960}, {400, 400}, &high);
  Node* lowCanvas = Canvas("Low", 0);
  Button(lowCanvas, "B", {540, 960}, {400, 400}, &low);
  Step();
  Tap(Screen({540, 960}));
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 0);

  // Changed between taps without a rebuild: the new order must count from the very next press.
  lowCanvas->Get<UiCanvas>()->sortOrder = 9;
  Tap(Screen({540, 960}));
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 1);

  // Same order: the later one in the tree is on top, as it draws later.
  lowCanvas->Get<UiCanvas>()->sortOrder = 5;
  Tap(Screen({540, 960}));
  EXPECT_EQ(low, 2);
}

TEST_F(UiTest, HigherCanvasAlsoDrawsOnTop) {
  Node* top = Canvas("Top", 5);
  Box(top, "Red", {540, 960}, {400, 400})->Add<UiImage>()->color = {1, 0, 0, 1};
  Node* under = Canvas("Under", 0);
  Box(under, "Blue", {540, 960}, {800, 800})->Add<UiImage>()->color = {0, 0, 1, 1};
  Step();
  Image img = RenderOffscreen(engine, 540, 960);
  ASSERT_FALSE(img.Empty());
  const uint8_t* centre = img.At(270, 480);
  EXPECT_GT(centre[0], 200);  // red over blue, although blue was submitted later
  EXPECT_LT(centre[2], 50);
  // Red reaches 100 px from the centre and blue 200 px, so a pixel 150 px away shows blue alone.
  const uint8_t* ring = img.At(270, 480 + 150);  // only the blue one reaches here
  EXPECT_LT(ring[0], 50);
  EXPECT_GT(ring[2], 200);
}

// "Over" sits on "Under" (both at the centre); each case changes Over or the holder above it.
struct CoverCase {
  const char* name;
  // Applied once both buttons are built and before the first frame, so the UI starts out with the
  // changed state.
  std::function<void(Node* holder, Node* over)> change;
  int overClicks, underClicks;
};

TEST_F(UiTest, WhatTheTopControlLetsThrough) {
  // In the two counts, 1 and 0 means that Over was clicked, 0 and 1 that the tap went through to
  // Under, and 0 and 0 that it was swallowed. A control that still takes rays but cannot react
  // swallows; one that is inactive or takes no rays lets the tap through.
  const CoverCase cases[] = {
      {"plain: the top one takes it", [](Node*, Node*) {}, 1, 0},
      {"top inactive", [](Node*, Node* o) { o->SetActive(false); }, 0, 1},
      {"holder inactive", [](Node* h, Node*) { h->SetActive(false); }, 0, 1},
      {"top not interactable: swallowed",
       [](Node*, Node* o) { o->Get<UiButton>()->interactable = false; }, 0, 0},
      {"group not interactable: swallowed",
       [](Node* h, Node*) { h->Add<UiGroup>()->interactable = false; }, 0, 0},
      {"group without raycasts: through",
       [](Node* h, Node*) { h->Add<UiGroup>()->blocksRaycasts = false; }, 0, 1},
      {"group faded out still blocks", [](Node* h, Node*) { h->Add<UiGroup>()->alpha = 0; }, 1, 0},
      {"a bare image on top blocks", [](Node*, Node* o) { o->Get<UiButton>()->SetEnabled(false); },
       0, 0},
      {"a picture that takes no rays",
       [](Node*, Node* o) {
         o->Get<UiButton>()->SetEnabled(false);
         o->Get<UiImage>()->raycastTarget = false;
       },
       0, 1},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    Node* canvas = Canvas("Canvas", 0);
    int over = 0, under = 0;
    Button(canvas, "Under", {540, 960}, {600, 600}, &under);
    Node* holder = engine.CreateNode("Holder", canvas);
    // Fills the canvas so that Over's position, measured from its parent's corner, means the same
    // as Under's.
    holder->Add<UiRect>()->Stretch();
    Node* o = Button(holder, "Over", {540, 960}, {300, 300}, &over)->node();
    c.change(holder, o);
    Step();
    Tap(Screen({540, 960}));
    EXPECT_EQ(over, c.overClicks);
    EXPECT_EQ(under, c.underClicks);
    // Removed at once, not at frame end, so that no old canvas covers the next case and no
    // listener is left pointing at this pass's counters.
    engine.DestroyImmediate(canvas);
  }
}

TEST_F(UiTest, MaskClipsHitTests) {
  // A 400 x 200 window on a 1000-wide strip of buttons: only the part inside the window takes taps.
  Node* canvas = Canvas("Canvas", 0);
  int behind = 0, inside = 0;
  Button(canvas, "Behind", {540, 960}, {1080, 1920}, &behind);
  Node* window = Box(canvas, "Window", {540, 960}, {400, 200});
  window->Add<UiMask>();
  // The window spans canvas x from 340 to 740 and the strip from 40 to 1040. Points 300 and 780
  // are therefore on the strip but outside the window, and only the mask can turn them away.
  Button(window, "Strip", {200, 100}, {1000, 200}, &inside);
  Step();
  struct Point {
    Vec2 canvas;
    int inside, behind;
  };
  const Point points[] = {
      {{540, 960}, 1, 0},  // centre of the window
      {{360, 960}, 1, 0},  // near its left edge
      {{300, 960}, 0, 1},  // the strip goes on here, the window does not
      {{780, 960}, 0, 1},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(testing::Message() << p.canvas.x);
    inside = behind = 0;
    Tap(Screen(p.canvas));
    EXPECT_EQ(inside, p.inside);
    EXPECT_EQ(behind, p.behind);
  }
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOnTheButton) {
  struct Path {
    const char* name;
    std::vector<Vec2> points;  // press at the first, move through the middle, release at the last
    int clicks;
  };
  // The button covers canvas y from 860 to 1060, so a point at y 300 is well clear of it.
  const Vec2 in = Screen({540, 960}), out = Screen({540, 300});
  const Path paths[] = {
      {"tap", {in, in}, 1},
      {"release outside", {in, out}, 0},
      {"press outside, release on it", {out, in}, 0},
      {"out and back in", {in, out, in}, 1},
      {"wander over it, release outside", {in, in, out}, 0},
  };
  Node* canvas = Canvas("Canvas", 0);
  int clicks = 0;
  UiButton* b = Button(canvas, "B", {540, 960}, {400, 200}, &clicks);
  Step();
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    clicks = 0;
    Press(p.points.front());
    // Runs over the points between the first and the last, so a path of two points makes no moves
    // at all.
    for (size_t i = 1; i + 1 < p.points.size(); ++i) MoveTo(p.points[i]);
    Release(p.points.back());
    EXPECT_EQ(clicks, p.clicks);
    // However the path ended, the release must clear the pressed state, or the button would stay
    // drawn as held.
    EXPECT_FALSE(b->pressed);
  }
}

TEST_F(UiTest, PressedLookFollowsThePointer) {
  Node* canvas = Canvas("Canvas", 0);
  int clicks = 0;
  UiButton* b = Button(canvas, "B", {540, 960}, {400, 200}, &clicks);
  b->node()->Get<UiImage>()->color = {1, 1, 1, 1};
  Node* caption = Box(b->node(), "Caption", {300, 100}, {300, 100});  // right of the centre
  caption->Add<UiText>()->text = "PLAY";
  Step();

  // Collects what would be drawn without rendering it. Each call returns a list of its own, so the
  // idle one stays as the yardstick for the later states.
  auto drawn = [&] {
    DrawList list;
    Renderer::Collect(engine, list, {});
    return list;
  };
  const DrawList idle = drawn();
  // Assertions, because the checks that follow index the first quad and the first text.
  ASSERT_EQ(idle.quads.size(), 1u);
  ASSERT_EQ(idle.texts.size(), 1u);

  Press(Screen({540, 960}));
  EXPECT_TRUE(b->pressed);
  const DrawList held = drawn();
  // Shrunk about its centre, darker; the caption shrinks with it, towards the button's centre.
  auto textCentre = [](const DrawText& t) { return t.boxMin.x + t.boxSize.x / 2; };
  EXPECT_NEAR(held.quads[0].center.x, idle.quads[0].center.x, 1e-3);
  EXPECT_NEAR(held.quads[0].center.y, idle.quads[0].center.y, 1e-3);
  EXPECT_NEAR(held.quads[0].size.x, idle.quads[0].size.x * b->pressedScale, 1e-3);
  EXPECT_LT(held.quads[0].color.r, 0.9f);
  EXPECT_NEAR(held.texts[0].pixelSize, idle.texts[0].pixelSize * b->pressedScale, 1e-3);
  // The button's centre is at 270 on screen and the idle caption's is (300 - 200) / 2 = 50 px to
  // its right. That gap has to shrink by the pressed scale too, which a caption in the middle
  // could not show.
  EXPECT_NEAR(textCentre(held.texts[0]) - 270, (textCentre(idle.texts[0]) - 270) * b->pressedScale,
              1e-3);

  // The pointer is still down: sliding off lifts the pressed look, and sliding back brings it on
  // again, so the release on the button counts as a click.
  MoveTo(Screen({540, 300}));
  EXPECT_FALSE(b->pressed);
  MoveTo(Screen({540, 960}));
  EXPECT_TRUE(b->pressed);
  Release(Screen({540, 960}));
  EXPECT_FALSE(b->pressed);
  EXPECT_EQ(drawn().quads[0].size, idle.quads[0].size);

  // A button that cannot be pressed looks it, and shows no press.
  b->interactable = false;
  Press(Screen({540, 960}));
  EXPECT_FALSE(b->pressed);
  const DrawList disabled = drawn();
  EXPECT_LT(disabled.quads[0].color.a, 1.0f);
  EXPECT_LT(disabled.texts[0].color.r, 1.0f);  // its caption greys with it
  EXPECT_LT(disabled.texts[0].color.a, 1.0f);
  Release(Screen({540, 960}));
  // The single click comes from the first press; the press on the disabled button adds none.
  EXPECT_EQ(clicks, 1);
}

class Switch {
 public:
  Switch(Engine& e, Node* parent) {
    node = e.CreateNode("Switch", parent);
    node->Add<UiRect>()->Place({0, 0}, {540, 960}, {220, 110});
    // Fully transparent, yet it still gives taps a surface to land on.
    node->Add<UiImage>()->color = {1, 1, 1, 0};
    toggle = node->Add<UiToggle>();
    // On and Off are never handed to the toggle, which finds them by these names, so renaming
    // either would break the switch.
    on = e.CreateNode("On", node);
    on->Add<UiRect>()->Stretch();
    off = e.CreateNode("Off", node);
    off->Add<UiRect>()->Stretch();
  }
  bool ShowsOn() const { return on->activeSelf() && !off->activeSelf(); }
  bool ShowsOff() const { return !on->activeSelf() && off->activeSelf(); }
  Node* node;
  UiToggle* toggle;
  Node *on, *off;
};

TEST_F(UiTest, ToggleNotifiesOnlyForChangesMadeWithListeners) {
  Switch s(engine, Canvas("Canvas", 0));
  // Set from code while the screen is being built: nobody listens yet.
  s.toggle->SetIsOn(true);
  std::vector<bool> heard;
  s.toggle->AddListener([&](bool v) { heard.push_back(v); });
  Step();
  EXPECT_TRUE(heard.empty());
  // The graphics follow a change made before there were listeners, although that change is not
  // reported to those added later.
  EXPECT_TRUE(s.ShowsOn());

  s.toggle->SetIsOn(true);  // no change
  EXPECT_TRUE(heard.empty());
  s.toggle->SetIsOn(false);
  EXPECT_EQ(heard, std::vector<bool>{false});
  EXPECT_TRUE(s.ShowsOff());

  // Changes the state and the graphics but leaves the listener out, so the list keeps its one
  // entry.
  s.toggle->SetIsOnWithoutNotify(true);
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_TRUE(s.toggle->isOn());
  EXPECT_TRUE(s.ShowsOn());

  Tap(Screen({540, 960}));
  EXPECT_FALSE(s.toggle->isOn());
  EXPECT_EQ(heard, (std::vector<bool>{false, false}));
  EXPECT_TRUE(s.ShowsOff());
  Tap(Screen({540, 960}));
  EXPECT_EQ(heard, (std::vector<bool>{false, false, true}));

  // A tap on a disabled toggle must leave both the state and the list of notifications alone.
  s.toggle->interactable = false;
  Tap(Screen({540, 960}));
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_TRUE(s.toggle->isOn());
}

TEST_F(UiTest, ToggleGraphicsShowFromTheFirstFrame) {
  // Never set: the Off graphic shows, found by name.
  Switch s(engine, Canvas("Canvas", 0));
  // Both graphics are created active, so the first frame is what hides the wrong one.
  EXPECT_TRUE(s.on->activeSelf());
  Step();
  EXPECT_TRUE(s.ShowsOff());
}

TEST_F(UiTest, CopiedToggleSwitchesItsOwnGraphics) {
  Node* canvas = Canvas("Canvas", 0);
  Node* tmpl = engine.CreateTemplate("SwitchTemplate");
  tmpl->Add<UiRect>()->Place({0, 0}, {540, 960}, {220, 110});
  tmpl->Add<UiImage>();
  auto* t = tmpl->Add<UiToggle>();
  Node* art = engine.CreateTemplate("Art");
  art->SetParent(tmpl, false);
  art->Add<UiRect>()->Stretch();
  Node* lit = engine.CreateTemplate("Lit");
  lit->SetParent(art, false);
  lit->Add<UiRect>()->Stretch();
  // Points at a node inside the template, one level down and not named On, so a lookup by name
  // could not stand in for it. Instantiate has to turn the pointer towards the copy's own Lit.
  t->onGraphic = lit;

  Node* copy = engine.Instantiate(tmpl, canvas);
  Step();
  Node* copyLit = copy->Find("Art/Lit");
  ASSERT_NE(copyLit, nullptr);
  EXPECT_FALSE(copyLit->activeSelf());
  Tap(Screen({540, 960}));
  EXPECT_TRUE(copy->Get<UiToggle>()->isOn());
  EXPECT_TRUE(copyLit->activeSelf());
  // If the copy still pointed at the template's node, its first frame would have hidden this one
  // while the toggle was off.
  EXPECT_TRUE(lit->activeSelf());  // the template's own is left alone
  EXPECT_EQ(copy->Get<UiToggle>()->onGraphic, copyLit);
}

// --- the paged view ---

// A 1080 x 800 view of three pages, each with a button in the middle.
class PagedTest : public UiTest {
 protected:
  void SetUp() override {
    Node* canvas = Canvas("Canvas", 0);
    Node* view = Box(canvas, "View", {540, 960}, {1080, 800});
    view->Add<UiMask>();
    scroll = view->Add<UiPagedScroll>();
    Node* content = engine.CreateNode("Content", view);
    // The page rects get no position or size here: the paged view lays them out on the first
    // frame, which the Step at the end of SetUp runs.
    content->Add<UiRect>();
    scroll->content = content;
    for (int i = 0; i < 3; ++i) {
      Node* page = engine.CreateNode("Page" + std::to_string(i), content);
      page->Add<UiRect>();
      Node* b = engine.CreateNode("Buy", page);
      // Anchored to the middle of the page, so the button stays centred whatever width the view
      // gives the page.
      b->Add<UiRect>()->Place({0.5f, 0.5f}, {0, 0}, {400, 200});
      b->Add<UiImage>();
      b->Add<UiButton>()->AddListener([this, i] { ++clicks[i]; });
    }
    scroll->onPageChanged.Add([this](int p) { changes.push_back(p); });
    Step();
  }
  // Drags from the view's centre by dx screen pixels in equal steps over `frames`, holds still
  // for `hold` frames, releases.
  void Swipe(float dx, int frames, int hold = 0) {
    Vec2 start = Screen({540, 960});
    Press(start);
    // dx / frames is the speed: -300 over 120 frames is a slow 2.5 px a frame, -60 over 3 is a
    // quick 20. A negative dx pulls the content left, towards later pages.
    for (int i = 1; i <= frames; ++i) MoveTo({start.x + dx * i / frames, start.y});
    for (int i = 0; i < hold; ++i) Step();
    // Lets go where the last move ended, so the release adds no travel and no speed.
    Release({start.x + dx, start.y});
  }
  Node* PageButton(int i) { return scroll->content->Child(i)->Child(0); }
  UiPagedScroll* scroll = nullptr;
  int clicks[3] = {0, 0, 0};
  std::vector<int> changes;
};

TEST_F(PagedTest, PagesSitSideBySide) {
  EXPECT_EQ(scroll->pageCount, 3);
  EXPECT_FLOAT_EQ(scroll->PageWidth(), 1080);
  for (int i = 0; i < 3; ++i) {
    Rect r = PageButton(i)->Get<UiRect>()->ScreenRect();
    // A page of 1080 canvas units is 540 screen pixels, so the buttons are centred at 270, 810 and
    // 1350, the last two off the screen.
    EXPECT_NEAR(r.x + r.w / 2, 270 + 540 * i, 0.01) << i;
    EXPECT_NEAR(r.y + r.h / 2, 480, 0.01) << i;
  }
}

TEST_F(PagedTest, SwipesEndOnTheRightPage) {
  struct Case {
    const char* name;
    int startPage;
    float dx;  // screen pixels; a page is 540
    int frames, hold;
    int page;
  };
  // Half a page is 270 px, so -300 turns the page and -250 does not. A quick flick turns it after
  // only 60 px, except at the first and last page, and holding still for 30 frames leaves the
  // distance to decide.
  const Case cases[] = {
      {"slow drag past half a page", 0, -300, 120, 0, 1},
      {"slow drag short of half a page snaps back", 0, -250, 120, 0, 0},
      {"drag past half, stop, then let go", 0, -300, 20, 30, 1},
      {"fast short flick", 0, -60, 3, 0, 1},
      {"fast short flick back", 1, 60, 3, 0, 0},
      {"small drag snaps back", 0, -40, 40, 0, 0},
      {"flick before the first page", 0, 80, 3, 0, 0},
      {"flick past the last page", 2, -80, 3, 0, 2},
      {"slow drag back from the middle", 1, 320, 120, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With false the view jumps there without sliding, so one frame is enough before the swipe
    // starts.
    scroll->GoToPage(c.startPage, false);
    Step();
    // Emptied after the jump, so that a change made by GoToPage is not counted as the swipe's.
    changes.clear();
    Swipe(c.dx, c.frames, c.hold);
    // The page is settled at the release; the 30 frames after it only slide the content into
    // place.
    EXPECT_EQ(scroll->currentPage(), c.page);
    EXPECT_FALSE(scroll->dragging());
    Step(30);  // the snap
    EXPECT_NEAR(scroll->offset(), c.page * 1080.0f, 0.01);
    Rect r = PageButton(c.page)->Get<UiRect>()->ScreenRect();
    EXPECT_NEAR(r.x + r.w / 2, 270, 0.01);
    // A swipe that turns the page reports it once, and one that snaps back reports nothing.
    EXPECT_EQ(changes.size(), c.page == c.startPage ? 0u : 1u);
    // The counters are not reset between cases, so a click in any earlier swipe would fail here
    // too.
    for (int clicked : clicks) EXPECT_EQ(clicked, 0);  // a scroll never clicks
  }
}

TEST_F(PagedTest, TapOnAPageButtonStillClicks) {
  Tap(Screen({540, 960}));
  EXPECT_EQ(clicks[0], 1);
  // A wobble under the drag threshold is still a tap.
  Press(Screen({540, 960}));
  MoveTo(Screen({540, 960}) + Vec2{8, 3});
  Release(Screen({540, 960}) + Vec2{8, 3});
  EXPECT_EQ(clicks[0], 2);
  EXPECT_EQ(scroll->currentPage(), 0);

  scroll->GoToPage(2, false);
  Step();
  Tap(Screen({540, 960}));
  EXPECT_EQ(clicks[2], 1);
  EXPECT_EQ(clicks[0], 2);
}

TEST_F(PagedTest, ViewMidSwipeFollowsTheFinger) {
  Vec2 start = Screen({540, 960});
  Press(start);
  MoveTo(start + Vec2{-20, 0});
  MoveTo(start + Vec2{-120, 0});
  EXPECT_TRUE(scroll->dragging());
  // The content moved with the finger from the press point on (no jump at the threshold).
  EXPECT_NEAR(scroll->offset(), 240, 0.01);
  Rect r = PageButton(0)->Get<UiRect>()->ScreenRect();
  EXPECT_NEAR(r.x + r.w / 2, 270 - 120, 0.01);
  // Once the drag takes over, the button underneath gives up its press, so letting go cannot click
  // it.
  EXPECT_FALSE(PageButton(0)->Get<UiButton>()->pressed);
  // Past the first page the view gives way only partly.
  MoveTo(start + Vec2{200, 0});
  // Following the finger fully would put the offset at -400, as 200 px are 400 canvas units. It
  // must land between that and 0, and the release then brings it back to the first page.
  EXPECT_LT(scroll->offset(), 0);
  EXPECT_GT(scroll->offset(), -400);
  Release(start + Vec2{200, 0});
  Step(30);
  EXPECT_EQ(scroll->currentPage(), 0);
  EXPECT_NEAR(scroll->offset(), 0, 0.01);
}

// --- scaling ---

TEST_F(UiTest, CanvasScalesToThePlayArea) {
  struct Case {
    const char* name;
    Vec2 screen;
    Rect play, apples, panel;
    float tolerance;
  };
  // Each rect is the reference one times the play area's scale, moved by its corner. For 1280 x
  // 720 the scale is 720 / 1920 = 0.375, so the apples' left edge is 437 + 800 * 0.375 = 737 and
  // their top 42 * 0.375 = 15.75.
  const Case cases[] = {
      {"phone 540x960",
       {540, 960},
       {0, 0, 540, 960},
       {400, 21, 130, 48},
       {20, 150, 500, 760},
       0.01f},
      {"reference size",
       {1080, 1920},
       {0, 0, 1080, 1920},
       {800, 42, 260, 96},
       {40, 300, 1000, 1520},
       0.01f},
      {"wide window, pillarbox bars",
       {1280, 720},
       {437, 0, 405, 720},
       {737, 15.75f, 97.5f, 36},
       {452, 112.5f, 375, 570},
       0.01f},
      {"tall phone, letterbox bars",
       {1080, 2400},
       {0, 240, 1080, 1920},
       {800, 282, 260, 96},
       {40, 540, 1000, 1520},
       0.01f},
      {"tall small phone",
       {720, 1600},
       {0, 160, 720, 1280},
       {533.33f, 188, 173.33f, 64},
       {26.67f, 360, 666.67f, 1013.33f},
       0.02f},
      // 562.5 px of play width rounds to 563, so the canvas is not quite 9:16 there.
      {"square window",
       {1000, 1000},
       {218, 0, 563, 1000},
       {635.1f, 21.4f, 135.5f, 50},
       {238.8f, 156.3f, 521.3f, 791.6f},
       1.0f},
  };
  Node* canvas = Canvas("Canvas", 0);
  Node* back = engine.CreateNode("Backdrop", canvas);
  back->Add<UiRect>()->Stretch();
  back->Add<UiImage>();
  Node* apples = engine.CreateNode("Apples", canvas);
  // Anchored to the top right corner: the centre is at (1080 - 150, 1920 - 90) = (930, 1830),
  // which puts the left edge at 800 and the top 42 below the canvas's top.
  apples->Add<UiRect>()->Place({1, 1}, {-150, -90}, {260, 96});
  apples->Add<UiImage>();
  Node* panel = engine.CreateNode("Panel", canvas);
  // The margins are left, bottom, right and top: at the reference size the panel starts 300 from
  // the top and is 1920 - 300 - 100 = 1520 high.
  panel->Add<UiRect>()->Stretch(40, 100, 40, 300);
  auto expectRect = [](Rect got, Rect want, float tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.w, want.w, tol);
    EXPECT_NEAR(got.h, want.h, tol);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.SetScreenPixels(c.screen);
    Step();
    const UiCanvas* cv = canvas->Get<UiCanvas>();
    Rect play = cv->PlayArea(c.screen);
    expectRect(play, c.play, 0.001f);
    // The renderer letterboxes to the very same rectangle.
    Viewport vp = LetterboxViewport(c.screen);
    // Compared exactly, since a difference of one pixel between the UI's area and the renderer's
    // would put taps beside what is drawn.
    EXPECT_EQ(play.x, vp.x);
    EXPECT_EQ(play.w, vp.w);
    expectRect(apples->Get<UiRect>()->ScreenRect(), c.apples, c.tolerance);
    expectRect(panel->Get<UiRect>()->ScreenRect(), c.panel, c.tolerance);
    // The pointer finds it there, the backdrop all over the play area, and nothing in the bars.
    Vec2 centre{c.apples.x + c.apples.w / 2, c.apples.y + c.apples.h / 2};
    EXPECT_EQ(ui.HitTest(centre), apples);
    // Two pixels in from opposite corners, so rounding at the edge cannot decide the result.
    EXPECT_EQ(ui.HitTest({c.play.x + 2, c.play.y + 2}), back);
    EXPECT_EQ(ui.HitTest({c.play.x + c.play.w - 2, c.play.y + c.play.h - 2}), back);
    // The bars are either at the sides or above and below, so each check runs only where there is
    // a bar to point at.
    if (c.play.x > 0) {
      EXPECT_EQ(ui.HitTest({c.play.x - 2, centre.y}), nullptr);
    }
    if (c.play.y > 0) {
      EXPECT_EQ(ui.HitTest({centre.x, c.play.y - 2}), nullptr);
    }
  }
}

TEST_F(UiTest, ScaledParentsScaleChildrenAboutTheirPivots) {
  Node* canvas = Canvas("Canvas", 0);
  Node* panel = Box(canvas, "Panel", {540, 960}, {800, 800});
  // The panel's bottom-left corner is at (540 - 400, 960 - 400) = (140, 560), so this box is
  // centred at (840, 1260) until the panel is scaled.
  Node* corner = Box(panel, "Corner", {700, 700}, {100, 100});  // upper right of the panel
  panel->SetLocalScale(0.5f);
  Step();
  Rect r = corner->Get<UiRect>()->ScreenRect();
  // Canvas (840, 1260) pulled halfway to the panel centre (540, 960): (690, 1110), size 50.
  EXPECT_NEAR(r.x + r.w / 2, 690 * 0.5f, 0.01);
  EXPECT_NEAR(r.y + r.h / 2, 960 - 1110 * 0.5f, 0.01);
  // Halved twice, once by the panel's scale and once by the half-size screen: 100 to 50 to 25.
  EXPECT_NEAR(r.w, 25, 0.01);
}

// --- layout ---

class Spawner : public Cloneable<Spawner, Behaviour> {
 public:
  Node* tmpl = nullptr;
  Node* into = nullptr;
  int count = 0;
  void OnFrame() override {
    // Counts down to zero, so a request is served in one frame and not repeated in the next.
    for (; count > 0; --count) engine().Instantiate(tmpl, into);
  }
};

TEST_F(UiTest, KnifeColumnStacksFromTheBottom) {
  Node* hud = Canvas("HUD", 0);
  Node* counter = engine.CreateNode("KnifeCounter", hud);
  counter->Add<UiRect>()->Place({0, 0}, {80, 520}, {80, 760});  // bottom at y = 140
  auto* layout = counter->Add<UiLayout>();
  // Stacked from the bottom because of reverse: the first child sits at y = 140, and each later
  // one is 120 + 8 = 128 higher.
  layout->direction = UiLayout::Direction::Vertical;
  layout->reverse = true;
  layout->spacing = 8;
  Node* icon = engine.CreateTemplate("KnifeIcon");
  icon->Add<UiRect>()->SetSize(46, 120);
  icon->Add<UiImage>();
  // Icons made during a frame are in place when that frame is drawn.
  auto* spawner = engine.CreateNode("Spawner")->Add<Spawner>();
  spawner->tmpl = icon;
  spawner->into = counter;
  spawner->count = 5;
  // One frame both spawns the icons and draws them, so the layout has to run after the spawner
  // within it.
  Step();
  ASSERT_EQ(counter->ChildCount(), 5u);
  auto bottomOf = [](Node* n) {
    Rect r = n->Get<UiRect>()->CanvasRect();
    return r.y;
  };
  for (size_t i = 0; i < 5; ++i) {
    Rect r = counter->Child(i)->Get<UiRect>()->CanvasRect();
    EXPECT_NEAR(r.y, 140 + 128.0f * i, 0.01) << i;
    EXPECT_NEAR(r.x + r.w / 2, 80, 0.01) << i;
    EXPECT_NEAR(r.h, 120, 0.01) << i;
  }
  // A hidden icon leaves no gap.
  counter->Child(1)->SetActive(false);
  Step();
  // Skipping the hidden icon moves the third one down from 140 + 256 = 396 to the second place at
  // 268.
  EXPECT_NEAR(bottomOf(counter->Child(2)), 140 + 128, 0.01);

  layout->reverse = false;
  Step();
  // Without reverse the first icon hangs from the column's top at 520 + 380 = 900, so its bottom
  // is 120 below that.
  EXPECT_NEAR(bottomOf(counter->Child(0)), 900 - 120, 0.01);
}

TEST_F(UiTest, GridFillsRowsLeftToRight) {
  Node* canvas = Canvas("Canvas", 0);
  Node* grid = Box(canvas, "Grid", {540, 960}, {700, 700});  // top-left at (190, 1310)
  auto* layout = grid->Add<UiLayout>();
  layout->direction = UiLayout::Direction::Grid;
  layout->columns = 3;
  layout->cellSize = {200, 150};
  layout->spacing = 10;
  layout->padding = 20;
  // Made 1 x 1 at the corner, so the positions and the width of 200 checked below can only come
  // from the layout.
  for (int i = 0; i < 5; ++i) Box(grid, "Cell", {0, 0}, {1, 1});
  Step();
  struct Want {
    int index;
    float left, top;
  };
  // A cell's left is 190 + 20 + column * 210 and its top is 1310 - 20 - row * 160. Index 4 is row
  // 1, column 1, so it is at 420 and 1130.
  for (Want w : {Want{0, 210, 1290}, Want{2, 630, 1290}, Want{3, 210, 1130}, Want{4, 420, 1130}}) {
    Rect r = grid->Child(w.index)->Get<UiRect>()->CanvasRect();
    EXPECT_NEAR(r.x, w.left, 0.01) << w.index;
    EXPECT_NEAR(r.y + r.h, w.top, 0.01) << w.index;
    EXPECT_NEAR(r.w, 200, 0.01) << w.index;
  }
}

// --- text ---

TEST_F(UiTest, TextSizesFollowTheCanvasAndWrapInItsRect) {
  Node* canvas = Canvas("Canvas", 0);
  canvas->Add<UiGroup>()->alpha = 0.5f;
  Node* n = Box(canvas, "Label", {540, 960}, {300, 400});
  auto* label = n->Add<UiText>();
  label->text = "a few words that need more than one line";
  label->fontSize = 40;
  label->outline = 4;
  const float oneLine = label->PreferredHeight();
  const float width = label->PreferredWidth();
  // A width of zero means that there is no font to measure with, so the test is skipped and does
  // not fail.
  if (width <= 0) GTEST_SKIP() << "no font installed";
  // The text must be wider than its 300-unit box, or turning on wrap would change nothing.
  EXPECT_GT(width, 300);
  label->wrap = true;
  EXPECT_GT(label->PreferredHeight(), oneLine * 2);
  // The preferred width stays that of the text on one line, even though the height now counts the
  // wrapped lines.
  EXPECT_NEAR(label->PreferredWidth(), width, 1e-3);

  DrawList list;
  // No frame has run in this test, so the sizes must be worked out while collecting.
  Renderer::Collect(engine, list, {});
  ASSERT_EQ(list.texts.size(), 1u);
  const DrawText& t = list.texts[0];
  EXPECT_TRUE(t.wrap);
  EXPECT_FLOAT_EQ(t.pixelSize, 20);  // half-size canvas
  EXPECT_FLOAT_EQ(t.outlinePx, 2);
  EXPECT_NEAR(t.boxSize.x, 150, 1e-3);
  // Faded once: the renderer fades the outline by the text's alpha.
  EXPECT_FLOAT_EQ(t.color.a, 0.5f);
  // Were the group's 0.5 applied here as well, the outline would end up at a quarter of its
  // strength.
  EXPECT_FLOAT_EQ(t.outlineColor.a, label->outlineColor.a);
}

}  // namespace
