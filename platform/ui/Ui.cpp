/*
 * Lays out and draws the controls and routes the pointer to them. Rectangles are worked out on
 * demand: CanvasRect climbs the parents in canvas units, then ScreenRectOf applies node scales,
 * the canvas scale and the y flip, and both drawing and hit-testing build on that. UiSystem
 * refreshes layouts, toggles and paged views, then UpdatePointer remembers the control and the
 * scroll view under a press and decides between a tap and a drag as the pointer moves. Copied
 * toggles and paged views carry paths instead of node pointers and look their nodes up again in
 * their own tree.
 */
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/gfx/Font.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/TextLayout.h"
#include "platform/tween/Tween.h"

namespace eng {
namespace {

const UiCanvas* NearestCanvas(const Node* n) {
  for (const Node* p = n; p; p = p->parent())
    if (auto* c = p->Get<UiCanvas>()) return c;
  return nullptr;
}

bool IsCanvasRoot(const Node* n) { return n->Get<UiCanvas>() != nullptr; }

const TextLayout& Layout() {
  static TextLayout layout(Font::Default());
  return layout;
}

// "a/b" from `root` down to `n`, or "" when `n` is not below `root`.
std::string PathBelow(const Node* root, const Node* n) {
  if (!root || !n || n == root || !n->IsDescendantOf(root)) return "";
  std::string path;
  // Climbs from the node and puts each name in front, so On inside Panel gives "Panel/On".
  for (const Node* p = n; p && p != root; p = p->parent())
    path = path.empty() ? p->name() : p->name() + "/" + path;
  return path;
}

void SetActiveIfChanged(Node* n, bool active) {
  if (n && n->activeSelf() != active) n->SetActive(active);
}

Color Tinted(Color c, Color tint) {
  return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
}

}  // namespace

// --- canvas ---

// The same whole-pixel rectangle the renderer letterboxes the play area to.
Rect UiCanvas::PlayArea(Vec2 screen) const {
  Viewport vp = LetterboxViewport(screen, kPlayAspect);
  return {vp.x, vp.y, vp.w, vp.h};
}

float UiCanvas::Scale(Vec2 screen) const {
  Rect play = PlayArea(screen);
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  float sw = play.w / referenceResolution.x, sh = play.h / referenceResolution.y;
  if (sw <= 0 || sh <= 0) return 1;
  // Blends in log space, so opposite ratios cancel: a width ratio of 2 and a height ratio of 0.5
  // at match 0.5 give 1, where a plain average would give 1.25. The check above keeps zero and
  // negative ratios away from the logarithm.
  return std::exp(Lerp(std::log(sw), std::log(sh), matchWidthOrHeight));
}

// --- rects ---

void UiRect::Stretch(float l, float b, float r, float t) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  // In a parent 100 wide, insets of 10 left and 30 right give a width of 60 and a centre moved by
  // -10, so the left edge lands at 10.
  sizeDelta = {-(l + r), -(b + t)};
  anchoredPosition = {(l - r) * 0.5f, (b - t) * 0.5f};
}

void UiRect::Place(Vec2 anchor, Vec2 offset, Vec2 size) {
  anchorMin = anchorMax = anchor;
  pivot = {0.5f, 0.5f};
  anchoredPosition = offset;
  sizeDelta = size;
}

UiCanvas* UiRect::canvas() const { return const_cast<UiCanvas*>(NearestCanvas(node())); }

// The whole play area in canvas units. Scale returns a positive number even for a degenerate
// screen, so the division holds; without a canvas a fixed portrait size stands in.
static Rect CanvasSpace(const UiCanvas* c) {
  if (!c) return {0, 0, 1080, 1920};
  Vec2 screen = c->node()->engine().screenPixels();
  float s = c->Scale(screen);
  Rect play = c->PlayArea(screen);
  return {0, 0, play.w / s, play.h / s};
}

// Recurses through the parents' rects. A node that carries a canvas fills that canvas's space
// whatever its anchors say, and a parent without a rect hands its child the whole canvas space.
Rect UiRect::CanvasRect() const {
  const Node* n = node();
  if (IsCanvasRoot(n)) return CanvasSpace(n->Get<UiCanvas>());
  const Node* parent = n->parent();
  Rect p = CanvasSpace(canvas());
  if (parent)
    if (const UiRect* pr = parent->Get<UiRect>()) p = pr->CanvasRect();
  float minX = p.x + anchorMin.x * p.w, maxX = p.x + anchorMax.x * p.w;
  float minY = p.y + anchorMin.y * p.h, maxY = p.y + anchorMax.y * p.h;
  float w = maxX - minX + sizeDelta.x, h = maxY - minY + sizeDelta.y;
  // The pivot is measured from the matching point of the anchor span. With both anchors and pivot
  // at 0.5 in a parent 1080 wide and a size of 100, the pivot sits at 540 and the left edge at
  // 490.
  float px = Lerp(minX, maxX, pivot.x) + anchoredPosition.x;
  float py = Lerp(minY, maxY, pivot.y) + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

// How much a node's own scale grows or shrinks it (and everything on it) about its pivot;
// with `pressLook`, a pressed button's press shrink too.
static Vec2 OwnScale(const Node* n, bool pressLook) {
  Vec3 s = n->localScale();
  Vec2 k{s.x, s.y};
  if (pressLook)
    if (auto* b = n->Get<UiButton>(); b && b->pressed && b->enabled()) k = k * b->pressedScale;
  return k;
}

// The node's scale, and that of its UI ancestors, shrink or grow it about their pivots.
static Vec2 ScaledPoint(const Node* n, Vec2 p, bool pressLook) {
  // Goes from the node outwards, so its own scale applies first and each ancestor then moves the
  // result. Pivots come from unscaled rects, which is right because the outer steps scale
  // everything inside them alike. The canvas node's own scale is left out.
  for (const Node* cur = n; cur && !IsCanvasRoot(cur); cur = cur->parent()) {
    const UiRect* r = cur->Get<UiRect>();
    if (!r) break;
    Rect cr = r->CanvasRect();
    Vec2 pivot{cr.x + r->pivot.x * cr.w, cr.y + r->pivot.y * cr.h};
    Vec2 s = OwnScale(cur, pressLook);
    p = {pivot.x + (p.x - pivot.x) * s.x, pivot.y + (p.y - pivot.y) * s.y};
  }
  return p;
}

// The product of the scales above (for text sizes).
static float ScaleFactor(const Node* n, bool pressLook) {
  float k = 1;
  for (const Node* cur = n; cur && !IsCanvasRoot(cur); cur = cur->parent()) {
    if (!cur->Get<UiRect>()) break;
    // Text has a single size, so the vertical scale decides; the absolute value keeps a mirrored
    // node's size positive.
    k *= std::fabs(OwnScale(cur, pressLook).y);
  }
  return k;
}

static Rect ScreenRectOf(const UiRect* r, bool pressLook) {
  const Node* n = r->node();
  const UiCanvas* c = r->canvas();
  Vec2 screen = n->engine().screenPixels();
  // Without a canvas, units count as pixels over the whole screen.
  float s = c ? c->Scale(screen) : 1;
  Rect play = c ? c->PlayArea(screen) : Rect{0, 0, screen.x, screen.y};
  Rect cr = r->CanvasRect();
  Vec2 a = ScaledPoint(n, {cr.x, cr.y}, pressLook);
  Vec2 b = ScaledPoint(n, {cr.x + cr.w, cr.y + cr.h}, pressLook);
  // A negative scale swaps the corners, so they are put back in order before the size is taken.
  float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  // Canvas y runs up and screen y runs down, so the upper canvas edge y1 becomes the top: at y1
  // equal to the full canvas height the result is play.y.
  return {play.x + x0 * s, play.y + play.h - y1 * s, (x1 - x0) * s, (y1 - y0) * s};
}

Rect UiRect::ScreenRect() const { return ScreenRectOf(this, false); }

// Differs from ScreenRect by the press shrink. Hit-testing uses ScreenRect, so a button shrinking
// under the pointer does not slip away from a press near its edge.
Rect UiDrawRect(const Node* node) {
  const UiRect* r = node->Get<UiRect>();
  return r ? ScreenRectOf(r, true) : Rect{};
}

float UiEffectiveAlpha(const Node* node) {
  float a = 1;
  // The node's own group counts too, and nested groups multiply: 0.5 inside 0.5 gives 0.25.
  for (const Node* n = node; n; n = n->parent())
    if (auto* g = n->Get<UiGroup>()) a *= g->alpha;
  return a;
}

ClipRect UiEffectiveClip(const Node* node) {
  ClipRect clip;
  // Starts at the parent, so a mask does not clip the node it sits on.
  for (const Node* n = node->parent(); n; n = n->parent()) {
    auto* mask = n->Get<UiMask>();
    if (!mask || !mask->enabled()) continue;
    const UiRect* r = n->Get<UiRect>();
    if (!r) continue;
    Rect s = r->ScreenRect();
    if (!clip.enabled) {
      clip = {true, s.x, s.y, s.w, s.h};
    } else {
      float x0 = std::max(clip.x, s.x), y0 = std::max(clip.y, s.y);
      float x1 = std::min(clip.x + clip.w, s.x + s.w), y1 = std::min(clip.y + clip.h, s.y + s.h);
      // Masks that do not overlap leave an enabled clip of zero size. Turning it off instead would
      // show the content unclipped.
      clip = {true, x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
  }
  return clip;
}

static int CanvasOrder(const Node* n) {
  const UiCanvas* c = NearestCanvas(n);
  return c ? c->sortOrder : 0;
}

static float CanvasScaleOf(const Node* n) {
  const UiCanvas* c = NearestCanvas(n);
  return c ? c->Scale(n->engine().screenPixels()) : 1;
}

static bool GroupsAllowInput(const Node* n) {
  for (const Node* p = n; p; p = p->parent())
    if (auto* g = p->Get<UiGroup>(); g && !g->interactable) return false;
  return true;
}

bool UiButton::IsInteractable() const {
  // A button not yet on a node has no groups to ask, so its own flags decide.
  return interactable && enabled() && (!node() || GroupsAllowInput(node()));
}

// --- drawables ---

// The nearest button at or above a drawable decides its look: one that cannot be pressed greys
// everything on it (face, icon, caption); a pressed one darkens its own face.
static Color LookTint(const Node* n, bool face) {
  for (const Node* p = n; p; p = p->parent()) {
    if (auto* b = p->Get<UiButton>(); b && b->enabled()) {
      // Tested before the pressed state, so a button disabled while held shows the disabled look.
      if (!b->IsInteractable()) return b->disabledTint;
      if (face && p == n && b->pressed) return b->pressedTint;
      // The nearest enabled button settles the look; buttons further out have no say.
      break;
    }
    if (IsCanvasRoot(p)) break;
  }
  return {1, 1, 1, 1};
}

void UiImage::CollectDraw(DrawList& list, const DrawContext&) {
  if (!node()->Get<UiRect>()) return;
  Color c = Tinted(color, LookTint(node(), true));
  float alpha = c.a * UiEffectiveAlpha(node());
  if (alpha <= 0.001f) return;
  Rect s = UiDrawRect(node());
  DrawQuad q;
  q.space = Space::Screen;
  q.texture = texture;
  q.center = {s.x + s.w * 0.5f, s.y + s.h * 0.5f};
  q.size = {s.w, s.h};
  if (preserveAspect && texture)
    if (auto img = Textures::Get(texture); img && img->height > 0 && s.h > 0) {
      // A 200 x 100 image in a 100 x 100 rect has ratio 2 against 1, so it is drawn 100 x 50. The
      // centre set above stays, which leaves equal margins.
      float ta = static_cast<float>(img->width) / img->height, ra = s.w / s.h;
      q.size = ta > ra ? Vec2{s.w, s.w / ta} : Vec2{s.h * ta, s.h};
    }
  q.color = c;
  q.color.a = alpha;
  q.fill = fillMethod;
  q.fillAmount = Clamp01(fillAmount);
  q.clip = UiEffectiveClip(node());
  q.sortingOrder = CanvasOrder(node());
  list.Add(q);
}

float UiText::PreferredWidth() const { return Layout().PreferredWidth(text, fontSize); }

float UiText::PreferredHeight() const {
  const UiRect* r = node() ? node()->Get<UiRect>() : nullptr;
  // The floor of 1 keeps a collapsed rect from passing 0, the value used for text that does not
  // wrap.
  float maxWidth = wrap && r ? std::max(1.0f, r->CanvasRect().w) : 0;
  return Layout().Measure(text, fontSize, maxWidth).y;
}

void UiText::CollectDraw(DrawList& list, const DrawContext&) {
  if (!node()->Get<UiRect>() || text.empty()) return;
  Color c = Tinted(color, LookTint(node(), false));
  float alpha = c.a * UiEffectiveAlpha(node());
  if (alpha <= 0.001f) return;
  Rect s = UiDrawRect(node());
  // Glyphs follow the canvas scale, scale animations of the label and its parents, and the
  // shrink of a pressed button it sits on.
  float k = CanvasScaleOf(node()) * ScaleFactor(node(), true);
  DrawText t;
  t.space = Space::Screen;
  t.text = text;
  t.boxMin = {s.x, s.y};
  t.boxSize = {s.w, s.h};
  t.pixelSize = fontSize * k;
  t.hAlign = hAlign;
  t.vAlign = vAlign;
  t.wrap = wrap;
  t.color = c;
  t.color.a = alpha;
  t.outlinePx = outline * k;
  // The renderer fades the outline with the text's alpha, the group's included.
  t.outlineColor = outlineColor;
  t.clip = UiEffectiveClip(node());
  t.sortingOrder = CanvasOrder(node());
  list.Add(t);
}

// --- toggle ---

UiToggle::UiToggle(const UiToggle& o)
    : Cloneable(o),
      interactable(o.interactable),
      onValueChanged(o.onValueChanged),
      isOn_(o.isOn_),
      onPath_(o.onPath_),
      offPath_(o.offPath_) {
  // The source's graphics belong to the source's tree: remember where they sit below it.
  if (o.node()) {
    // If the source has not resolved its graphic yet, the path copied from it stays, so a copy of
    // a copy still finds its nodes.
    if (o.onGraphic) onPath_ = PathBelow(o.node(), o.onGraphic);
    if (o.offGraphic) offPath_ = PathBelow(o.node(), o.offGraphic);
  }
}

void UiToggle::SetIsOn(bool value) {
  bool changed = isOn_ != value;
  isOn_ = value;
  // The value and graphics are updated before listeners run, so a listener reading the toggle sees
  // the new state.
  RefreshGraphics();
  if (changed) onValueChanged.Invoke(value);
}

void UiToggle::SetIsOnWithoutNotify(bool value) {
  isOn_ = value;
  RefreshGraphics();
}

void UiToggle::RefreshGraphics() {
  if (!node()) return;
  // Looked up on first need and then kept. A stored path wins over the default child name; when
  // nothing is found, the next refresh tries again.
  if (!onGraphic) onGraphic = onPath_.empty() ? node()->FindChild("On") : node()->Find(onPath_);
  if (!offGraphic)
    offGraphic = offPath_.empty() ? node()->FindChild("Off") : node()->Find(offPath_);
  SetActiveIfChanged(onGraphic, isOn_);
  SetActiveIfChanged(offGraphic, !isOn_);
}

// --- layout ---

void UiLayout::Arrange() {
  float cursor = padding;
  int index = 0;
  for (Node* child : node()->children()) {
    // Inactive children and those without a rect take no slot, so the rest close up.
    if (!child->activeSelf()) continue;
    UiRect* r = child->Get<UiRect>();
    if (!r) continue;
    Vec2 size = r->sizeDelta;
    switch (direction) {
      case Direction::Vertical:
        r->anchorMin = r->anchorMax = {0.5f, reverse ? 0.0f : 1.0f};
        r->pivot = {0.5f, reverse ? 0.0f : 1.0f};
        // Pivot and anchor share the start edge, so the cursor is the distance from that edge.
        // With padding 10, spacing 5 and children 100 high, the second sits at -115.
        r->anchoredPosition = {0, reverse ? cursor : -cursor};
        cursor += size.y + spacing;
        break;
      case Direction::Horizontal:
        r->anchorMin = r->anchorMax = {reverse ? 1.0f : 0.0f, 0.5f};
        r->pivot = {reverse ? 1.0f : 0.0f, 0.5f};
        r->anchoredPosition = {reverse ? -cursor : cursor, 0};
        cursor += size.x + spacing;
        break;
      case Direction::Grid: {
        int cols = std::max(1, columns);
        // Fills row by row: index 4 with 3 columns gives column 1, row 1.
        int cx = index % cols, cy = index / cols;
        r->anchorMin = r->anchorMax = {0, 1};
        r->pivot = {0, 1};
        r->sizeDelta = cellSize;
        r->anchoredPosition = {padding + cx * (cellSize.x + spacing),
                               -(padding + cy * (cellSize.y + spacing))};
        break;
      }
    }
    ++index;
  }
}

// --- paged scroll ---

UiPagedScroll::UiPagedScroll(const UiPagedScroll& o)
    : Cloneable(o),
      content(nullptr),
      pageCount(o.pageCount),
      snapSeconds(o.snapSeconds),
      dragThresholdPx(o.dragThresholdPx),
      flickSpeed(o.flickSpeed),
      flickMinDistance(o.flickMinDistance),
      onPageChanged(o.onPageChanged),
      page_(o.page_),
      offset_(o.offset_),
      contentPath_(o.contentPath_) {
  // The source's content pointer belongs to its own tree, so the copy starts with null and finds
  // its content by this path.
  if (o.node() && o.content) contentPath_ = PathBelow(o.node(), o.content);
}

Node* UiPagedScroll::Content() {
  if (!content && !contentPath_.empty() && node()) content = node()->Find(contentPath_);
  return content;
}

float UiPagedScroll::PageWidth() const {
  const UiRect* r = node() ? node()->Get<UiRect>() : nullptr;
  // At least 1, because EndDrag divides by this width.
  return r ? std::max(1.0f, r->CanvasRect().w) : 1080;
}

void UiPagedScroll::SetOffset(float v) {
  offset_ = v;
  // A growing offset moves the content left, bringing later pages into view.
  if (Node* c = Content())
    if (UiRect* cr = c->Get<UiRect>()) cr->anchoredPosition.x = -v;
}

void UiPagedScroll::Refresh() {
  Node* c = Content();
  float pageW = PageWidth();
  if (c) {
    int pages = 0;
    for (Node* page : c->children()) {
      if (!page->activeSelf()) continue;
      UiRect* r = page->Get<UiRect>();
      if (!r) continue;
      r->anchorMin = {0, 0};
      r->anchorMax = {0, 1};
      r->pivot = {0, 0.5f};
      r->sizeDelta = {pageW, 0};
      // Pages are numbered by active order, so hiding one shifts those after it.
      r->anchoredPosition = {pages * pageW, 0};
      ++pages;
    }
    if (pages > 0) pageCount = pages;
    if (UiRect* cr = c->Get<UiRect>()) {
      cr->anchorMin = {0, 0};
      cr->anchorMax = {1, 1};
      cr->pivot = {0, 0.5f};
      // The anchors already span one view, so this adds the remaining pages: three pages of 1080
      // add 2160 for a total of 3240.
      cr->sizeDelta = {std::max(0, pageCount - 1) * pageW, 0};
      cr->anchoredPosition.y = 0;
    }
  }
  // Pages may have disappeared since the last refresh. This correction does not raise
  // onPageChanged.
  page_ = std::clamp(page_, 0, std::max(0, pageCount - 1));
  // At rest the view sits exactly on its page, also after the screen changed size.
  if (!dragging_ && !snap_.active()) offset_ = page_ * pageW;
  SetOffset(offset_);
}

void UiPagedScroll::GoToPage(int page, bool animate) {
  // Recounts the active pages first, so the clamp below uses the current number.
  if (Content()) Refresh();
  page = std::clamp(page, 0, std::max(0, pageCount - 1));
  float target = page * PageWidth();
  bool changed = page != page_;
  page_ = page;
  // A snap still running would go on writing the offset against the new one.
  snap_.Kill();
  if (animate && snapSeconds > 0 && std::fabs(target - offset_) > 0.01f) {
    // The tween holds a Ref, so its steps do nothing once the view is gone.
    Ref<UiPagedScroll> self(this);
    snap_ = node()->engine().tweens().Float(node(), offset_, target, snapSeconds, [self](float v) {
      if (UiPagedScroll* s = self.get()) s->SetOffset(v);
    });
    snap_.SetEase(Ease::OutCubic);
  } else {
    SetOffset(target);
  }
  // Raised as the slide starts, not when it ends, and not when the view springs back to the same
  // page.
  if (changed) onPageChanged.Invoke(page_);
}

void UiPagedScroll::BeginDrag(Vec2 pos) {
  snap_.Kill();
  dragging_ = true;
  dragStart_ = pos;
  // Taken after the snap stops, so a view caught in mid-slide is dragged from where it stands.
  dragStartOffset_ = offset_;
}

void UiPagedScroll::Drag(Vec2 pos) {
  if (!dragging_) return;
  float scale = CanvasScaleOf(node());
  float maxOffset = std::max(0, pageCount - 1) * PageWidth();
  // Moving 100 pixels left at a scale of 2 adds 50 units to the offset.
  float v = dragStartOffset_ - (pos.x - dragStart_.x) / scale;
  // Rubber band past the ends.
  if (v < 0) v *= 0.35f;
  // Past either end about a third of the extra travel shows: 100 units beyond the last page move
  // the view by 35.
  if (v > maxOffset) v = maxOffset + (v - maxOffset) * 0.35f;
  SetOffset(v);
}

void UiPagedScroll::EndDrag(Vec2 pos, float velocityPx) {
  Drag(pos);
  dragging_ = false;
  float scale = CanvasScaleOf(node());
  float pageW = PageWidth();
  // Where the drag left the view, rounded, but never more than one page from where it began:
  // a swipe turns one page.
  int from = page_;
  // An offset of 1700 with pages 1080 wide is 1.57 pages and rounds to page 2.
  int target = static_cast<int>(std::lround(offset_ / pageW));
  target = std::clamp(target, from - 1, from + 1);
  float moved = (pos.x - dragStart_.x) / scale;  // canvas units; left is negative
  // Converted because flickSpeed is in canvas units. Travel and final speed must also point the
  // same way, so a finger swinging back at the end does not count as a flick.
  float velocity = velocityPx / scale;
  // A quick flick turns the page even when it did not travel half a page.
  if (std::fabs(velocity) > flickSpeed && std::fabs(moved) > flickMinDistance &&
      (velocity < 0) == (moved < 0))
    target = from + (moved < 0 ? 1 : -1);
  // The target may be one before the first page or one past the last; GoToPage clamps it, and the
  // snap also undoes the rubber band.
  GoToPage(target, true);
}

// --- input ---

namespace {
struct HitCandidate {
  Node* node;
  int order;
  int index;
};

bool TakesPointer(const Node* n) {
  if (auto* img = n->Get<UiImage>(); img && img->raycastTarget && img->enabled()) return true;
  if (auto* b = n->Get<UiButton>(); b && b->enabled()) return true;
  if (auto* t = n->Get<UiToggle>(); t && t->enabled()) return true;
  if (auto* s = n->Get<UiPagedScroll>(); s && s->enabled()) return true;
  return false;
}

bool Blocked(const Node* n) {
  // One such group at or above the node takes it out of hit-testing, and the press can fall
  // through to what lies behind.
  for (const Node* p = n; p; p = p->parent())
    if (auto* g = p->Get<UiGroup>(); g && g->enabled() && !g->blocksRaycasts) return true;
  return false;
}

void Collect(Node* n, std::vector<HitCandidate>& out, int& index) {
  if (!n->activeSelf()) return;
  // Numbered parent first, so a child outranks its parent and a later sibling an earlier one.
  // Inactive nodes drop out with their whole subtree.
  if (n->Get<UiRect>() && TakesPointer(n)) out.push_back({n, CanvasOrder(n), index++});
  for (Node* c : n->children()) Collect(c, out, index);
}

// The control a press on `hit` goes to: the nearest button or toggle at or above it.
Node* ControlOf(Node* hit) {
  for (Node* n = hit; n; n = n->parent()) {
    if (auto* b = n->Get<UiButton>(); b && b->enabled()) return n;
    if (auto* t = n->Get<UiToggle>(); t && t->enabled()) return n;
  }
  return nullptr;
}

bool CanPress(const Node* control) {
  // An enabled button takes precedence over a toggle on the same node, as it does at release.
  if (auto* b = control->Get<UiButton>(); b && b->enabled()) return b->IsInteractable();
  if (auto* t = control->Get<UiToggle>(); t && t->enabled())
    return t->interactable && GroupsAllowInput(control);
  return false;
}

void SetPressedLook(Node* control, bool pressed) {
  if (!control) return;
  if (auto* b = control->Get<UiButton>()) b->pressed = pressed;
}

std::map<const Engine*, UiSystem*>& Registry() {
  static std::map<const Engine*, UiSystem*> r;
  return r;
}
}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  engine_.AddSystem(this);
  Registry()[&engine_] = this;
}

UiSystem::~UiSystem() {
  engine_.RemoveSystem(this);
  auto it = Registry().find(&engine_);
  // Erases the entry just when it still points here, since a later system for the same engine may
  // have replaced it.
  if (it != Registry().end() && it->second == this) Registry().erase(it);
}

UiSystem& UiSystem::Install(Engine& engine) {
  if (UiSystem* s = Of(engine)) return *s;
  // The constructor adds the system to the registry, so Of finds it from here on and a second
  // Install returns the same one.
  auto system = std::make_shared<UiSystem>(engine);
  engine.Keep(system);
  return *system;
}

UiSystem* UiSystem::Of(Engine& engine) {
  auto it = Registry().find(&engine);
  return it == Registry().end() ? nullptr : it->second;
}

Node* UiSystem::HitTest(Vec2 pos) const {
  std::vector<HitCandidate> all;
  int index = 0;
  for (Node* root : engine_.Roots()) Collect(root, all, index);
  // Topmost first: higher canvases, then later in tree order (drawn later).
  std::sort(all.begin(), all.end(), [](const HitCandidate& a, const HitCandidate& b) {
    return a.order != b.order ? a.order > b.order : a.index > b.index;
  });
  for (const HitCandidate& c : all) {
    Node* n = c.node;
    if (Blocked(n)) continue;
    // Candidates were collected with a rect, so this pointer is not null.
    Rect r = n->Get<UiRect>()->ScreenRect();
    if (!r.Contains(pos)) continue;
    ClipRect clip = UiEffectiveClip(n);
    // A point outside a mask above misses the node even when its own rect contains it, and the
    // search goes on to the next candidate.
    if (clip.enabled && !Rect{clip.x, clip.y, clip.w, clip.h}.Contains(pos)) continue;
    return n;
  }
  return nullptr;
}

void UiSystem::Refresh() {
  struct Walk {
    void Visit(Node* n) {
      // Parents are refreshed before their children, because a child's rect and page width depend
      // on the sizes set above it.
      if (!n->activeSelf()) return;
      for (auto& c : n->components()) {
        if (!c->enabled()) continue;
        if (auto* l = dynamic_cast<UiLayout*>(c.get()))
          l->Arrange();
        else if (auto* t = dynamic_cast<UiToggle*>(c.get()))
          t->RefreshGraphics();
        else if (auto* s = dynamic_cast<UiPagedScroll*>(c.get()))
          s->Refresh();
      }
      // Refreshing may activate children (toggle graphics): walk what is there now.
      for (size_t i = 0; i < n->ChildCount(); ++i) Visit(n->Child(i));
    }
  } walk;
  std::vector<Node*> roots = engine_.Roots();
  for (Node* r : roots) walk.Visit(r);
}

void UiSystem::EarlyFrame() {
  Refresh();
  UpdatePointer();
}

void UiSystem::LateFrame() { Refresh(); }

void UiSystem::UpdatePointer() {
  InputState& in = engine_.input();
  double now = engine_.time().realTime;
  if (in.pointerDown) {
    // Clears the look of a press that did not see its release before this one replaces it.
    SetPressedLook(pressed_.get(), false);
    Node* hit = HitTest(in.pointerPos);
    overUi_ = hit != nullptr;
    pressed_.reset();
    scroll_.reset();
    dragBecameScroll_ = false;
    pressPos_ = lastPos_ = in.pointerPos;
    lastTime_ = now;
    velocity_ = 0;
    // A control that cannot be pressed is not remembered, yet overUi_ stays true, so the press
    // still counts as landing on the UI.
    if (Node* control = ControlOf(hit); control && CanPress(control)) {
      pressed_ = control;
      SetPressedLook(control, true);
    }
    for (Node* n = hit; n; n = n->parent())
      if (auto* s = n->Get<UiPagedScroll>(); s && s->enabled()) {
        // Tracked beside the pressed control; sideways travel decides later which of them gets the
        // gesture.
        scroll_ = s;
        break;
      }
  } else if (in.pointerHeld || in.pointerUp) {
    // A move: the pointer's speed (smoothed), and a press turning into a scroll.
    double dt = now - lastTime_;
    // Skips the sample when no time has passed, which would divide by zero. An old speed of 100
    // and a new sample of 200 give 160.
    if (dt > 0)
      velocity_ = static_cast<float>((in.pointerPos.x - lastPos_.x) / dt) * 0.6f + velocity_ * 0.4f;
    lastPos_ = in.pointerPos;
    lastTime_ = now;
    UiPagedScroll* s = scroll_.get();
    if (s && !dragBecameScroll_ && std::fabs(in.pointerPos.x - pressPos_.x) > s->dragThresholdPx) {
      dragBecameScroll_ = true;
      SetPressedLook(pressed_.get(), false);
      // Forgetting the control here is what stops the release from also clicking it.
      pressed_.reset();
      // Starts from the press point, not the current one, so the travel spent reaching the
      // threshold is included in the scroll.
      s->BeginDrag(pressPos_);
    }
    if (s && dragBecameScroll_) s->Drag(in.pointerPos);
    // The pressed look follows the pointer off the control and back.
    if (Node* p = pressed_.get(); p && in.pointerHeld) {
      Node* over = HitTest(in.pointerPos);
      // A hit on something inside the control, such as its icon, counts as being over it.
      SetPressedLook(p, over && (over == p || over->IsDescendantOf(p)));
    }
  }
  // Not an else branch: a press and release arriving in the same frame still make a tap, and a
  // release first goes through the move step, so its last travel counts.
  if (in.pointerUp) {
    if (UiPagedScroll* s = scroll_.get(); s && dragBecameScroll_)
      s->EndDrag(in.pointerPos, velocity_);
    if (Node* p = pressed_.get()) {
      SetPressedLook(p, false);
      Node* hit = HitTest(in.pointerPos);
      bool inside = hit && (hit == p || hit->IsDescendantOf(p));
      // Asked again because the control may have been hidden or disabled while it was held.
      if (inside && p->activeInHierarchy() && CanPress(p)) {
        if (auto* b = p->Get<UiButton>(); b && b->enabled())
          b->Click();
        else if (auto* t = p->Get<UiToggle>())
          t->SetIsOn(!t->isOn());
      }
    }
    pressed_.reset();
    scroll_.reset();
    dragBecameScroll_ = false;
  }
}

}  // namespace eng
