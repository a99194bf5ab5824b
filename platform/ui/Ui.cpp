#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/tween/Tween.h"

namespace eng {
namespace {

const UiCanvas* RootCanvas(const Node* n) {
  const UiCanvas* found = nullptr;
  for (const Node* p = n; p; p = p->parent())
    if (auto* c = p->Get<UiCanvas>()) found = c;
  return found;
}

bool IsCanvasRoot(const Node* n) { return n->Get<UiCanvas>() != nullptr; }

const TextLayout& Layout() {
  static TextLayout layout(Font::Default());
  return layout;
}

}  // namespace

// --- canvas ---

Rect UiCanvas::PlayArea(Vec2 screen) const {
  float w = screen.x, h = screen.y;
  if (w * 16 > h * 9) {
    w = h * 9.0f / 16.0f;
  } else {
    h = w * 16.0f / 9.0f;
  }
  return {(screen.x - w) * 0.5f, (screen.y - h) * 0.5f, w, h};
}

float UiCanvas::Scale(Vec2 screen) const {
  Rect play = PlayArea(screen);
  float sw = play.w / referenceResolution.x, sh = play.h / referenceResolution.y;
  if (sw <= 0 || sh <= 0) return 1;
  return std::exp(Lerp(std::log(sw), std::log(sh), matchWidthOrHeight));
}

// --- rects ---

void UiRect::Stretch(float l, float b, float r, float t) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-(l + r), -(b + t)};
  anchoredPosition = {(l - r) * 0.5f, (b - t) * 0.5f};
}

void UiRect::Place(Vec2 anchor, Vec2 offset, Vec2 size) {
  anchorMin = anchorMax = anchor;
  pivot = {0.5f, 0.5f};
  anchoredPosition = offset;
  sizeDelta = size;
}

UiCanvas* UiRect::canvas() const { return const_cast<UiCanvas*>(RootCanvas(node())); }

static Rect CanvasSpace(const UiCanvas* c) {
  if (!c) return {0, 0, 1080, 1920};
  Vec2 screen = c->node()->engine().screenPixels();
  float s = c->Scale(screen);
  Rect play = c->PlayArea(screen);
  return {0, 0, play.w / s, play.h / s};
}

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
  float px = Lerp(minX, maxX, pivot.x) + anchoredPosition.x;
  float py = Lerp(minY, maxY, pivot.y) + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

// The node's scale, and that of its UI ancestors, shrink or grow it about their pivots.
static Vec2 ScaledPoint(const Node* n, Vec2 p) {
  for (const Node* cur = n; cur && !IsCanvasRoot(cur); cur = cur->parent()) {
    const UiRect* r = cur->Get<UiRect>();
    if (!r) break;
    Rect cr = r->CanvasRect();
    Vec2 pivot{cr.x + r->pivot.x * cr.w, cr.y + r->pivot.y * cr.h};
    Vec3 s = cur->localScale();
    p = {pivot.x + (p.x - pivot.x) * s.x, pivot.y + (p.y - pivot.y) * s.y};
  }
  return p;
}

Rect UiRect::ScreenRect() const {
  const UiCanvas* c = canvas();
  Vec2 screen = node()->engine().screenPixels();
  float s = c ? c->Scale(screen) : 1;
  Rect play = c ? c->PlayArea(screen) : Rect{0, 0, screen.x, screen.y};
  Rect cr = CanvasRect();
  Vec2 a = ScaledPoint(node(), {cr.x, cr.y});
  Vec2 b = ScaledPoint(node(), {cr.x + cr.w, cr.y + cr.h});
  float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  return {play.x + x0 * s, play.y + play.h - y1 * s, (x1 - x0) * s, (y1 - y0) * s};
}

float UiEffectiveAlpha(const Node* node) {
  float a = 1;
  for (const Node* n = node; n; n = n->parent())
    if (auto* g = n->Get<UiGroup>()) a *= g->alpha;
  return a;
}

ClipRect UiEffectiveClip(const Node* node) {
  ClipRect clip;
  for (const Node* n = node->parent(); n; n = n->parent()) {
    if (!n->Get<UiMask>()) continue;
    const UiRect* r = n->Get<UiRect>();
    if (!r) continue;
    Rect s = r->ScreenRect();
    if (!clip.enabled) {
      clip = {true, s.x, s.y, s.w, s.h};
    } else {
      float x0 = std::max(clip.x, s.x), y0 = std::max(clip.y, s.y);
      float x1 = std::min(clip.x + clip.w, s.x + s.w), y1 = std::min(clip.y + clip.h, s.y + s.h);
      clip = {true, x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
  }
  return clip;
}

static int CanvasOrder(const Node* n) {
  const UiCanvas* c = RootCanvas(n);
  return c ? c->sortOrder : 0;
}

static float CanvasScaleOf(const Node* n) {
  const UiCanvas* c = RootCanvas(n);
  return c ? c->Scale(n->engine().screenPixels()) : 1;
}

// --- drawables ---

void UiImage::CollectDraw(DrawList& list, const DrawContext&) {
  const UiRect* r = node()->Get<UiRect>();
  if (!r) return;
  float alpha = color.a * UiEffectiveAlpha(node());
  if (alpha <= 0.001f) return;
  Rect s = r->ScreenRect();
  DrawQuad q;
  q.space = Space::Screen;
  q.texture = texture;
  q.center = {s.x + s.w * 0.5f, s.y + s.h * 0.5f};
  q.size = {s.w, s.h};
  if (preserveAspect && texture)
    if (auto img = Textures::Get(texture); img && img->height > 0 && s.h > 0) {
      float ta = static_cast<float>(img->width) / img->height, ra = s.w / s.h;
      q.size = ta > ra ? Vec2{s.w, s.w / ta} : Vec2{s.h * ta, s.h};
    }
  q.color = color;
  q.color.a = alpha;
  if (auto* b = node()->Get<UiButton>(); b && b->pressed) {
    q.color = {color.r * 0.82f, color.g * 0.82f, color.b * 0.82f, alpha};
    q.size = q.size * 0.95f;
  }
  q.fill = fillMethod;
  q.fillAmount = fillAmount;
  q.clip = UiEffectiveClip(node());
  q.sortingOrder = CanvasOrder(node());
  list.Add(q);
}

float UiText::PreferredWidth() const { return Layout().PreferredWidth(text, fontSize); }

void UiText::CollectDraw(DrawList& list, const DrawContext&) {
  const UiRect* r = node()->Get<UiRect>();
  if (!r || text.empty()) return;
  float alpha = color.a * UiEffectiveAlpha(node());
  if (alpha <= 0.001f) return;
  Rect s = r->ScreenRect();
  float scale = CanvasScaleOf(node());
  Vec3 ls = node()->lossyScale();
  // Pixel size follows the canvas scale and any scale animation of the label or its parents.
  float pressScale = 1;
  for (const Node* n = node(); n; n = n->parent())
    if (auto* b = n->Get<UiButton>(); b && b->pressed) pressScale = 0.95f;
  float uiScale = 1;
  for (const Node* n = node(); n && !IsCanvasRoot(n); n = n->parent()) uiScale *= n->localScale().y;
  (void)ls;
  DrawText t;
  t.space = Space::Screen;
  t.text = text;
  t.boxMin = {s.x, s.y};
  t.boxSize = {s.w, s.h};
  t.pixelSize = fontSize * scale * uiScale * pressScale;
  t.hAlign = hAlign;
  t.vAlign = vAlign;
  t.wrap = wrap;
  t.color = color;
  t.color.a = alpha;
  t.outlinePx = outline * scale * uiScale;
  t.outlineColor = outlineColor;
  t.outlineColor.a *= UiEffectiveAlpha(node());
  t.clip = UiEffectiveClip(node());
  t.sortingOrder = CanvasOrder(node());
  list.Add(t);
}

// --- toggle ---

void UiToggle::SetIsOn(bool value) {
  if (isOn_ == value) {
    RefreshGraphics();
    return;
  }
  isOn_ = value;
  RefreshGraphics();
  onValueChanged.Invoke(value);
}

void UiToggle::SetIsOnWithoutNotify(bool value) {
  isOn_ = value;
  RefreshGraphics();
}

void UiToggle::RefreshGraphics() {
  if (!onGraphic && node()) onGraphic = node()->FindChild("On");
  if (!offGraphic && node()) offGraphic = node()->FindChild("Off");
  if (onGraphic) onGraphic->SetActive(isOn_);
  if (offGraphic) offGraphic->SetActive(!isOn_);
}

// --- layout ---

void UiLayout::Arrange() {
  float cursor = padding;
  int index = 0;
  for (Node* child : node()->children()) {
    if (!child->activeSelf()) continue;
    UiRect* r = child->Get<UiRect>();
    if (!r) continue;
    Vec2 size = r->sizeDelta;
    switch (direction) {
      case Direction::Vertical:
        r->anchorMin = r->anchorMax = {0.5f, reverse ? 0.0f : 1.0f};
        r->pivot = {0.5f, reverse ? 0.0f : 1.0f};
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

void UiPagedScroll::GoToPage(int page, bool animate) {
  page = std::clamp(page, 0, std::max(0, pageCount - 1));
  const UiRect* r = node()->Get<UiRect>();
  float pageW = r ? r->CanvasRect().w : 1080;
  float target = page * pageW;
  bool changed = page != page_;
  page_ = page;
  auto apply = [this](float v) {
    offset_ = v;
    if (content)
      if (UiRect* cr = content->Get<UiRect>()) cr->anchoredPosition.x = -v;
  };
  node()->engine().tweens().Cancel(node());
  if (animate && snapSeconds > 0) {
    node()->engine().tweens().Float(node(), offset_, target, snapSeconds, apply).SetEase(Ease::OutCubic);
  } else {
    apply(target);
  }
  if (changed) onPageChanged.Invoke(page_);
}

void UiPagedScroll::BeginDrag(Vec2 pos) {
  node()->engine().tweens().Cancel(node());
  dragging_ = true;
  dragStart_ = pos;
  dragStartOffset_ = offset_;
}

void UiPagedScroll::Drag(Vec2 pos) {
  if (!dragging_) return;
  float scale = CanvasScaleOf(node());
  const UiRect* r = node()->Get<UiRect>();
  float pageW = r ? r->CanvasRect().w : 1080;
  float maxOffset = std::max(0, pageCount - 1) * pageW;
  float v = dragStartOffset_ - (pos.x - dragStart_.x) / scale;
  // Rubber band past the ends.
  if (v < 0) v *= 0.35f;
  if (v > maxOffset) v = maxOffset + (v - maxOffset) * 0.35f;
  offset_ = v;
  if (content)
    if (UiRect* cr = content->Get<UiRect>()) cr->anchoredPosition.x = -v;
}

void UiPagedScroll::EndDrag(Vec2 pos, float velocity) {
  Drag(pos);
  dragging_ = false;
  const UiRect* r = node()->Get<UiRect>();
  float pageW = r ? r->CanvasRect().w : 1080;
  int target = static_cast<int>(std::lround(offset_ / std::max(1.0f, pageW)));
  float moved = pos.x - dragStart_.x;
  // A quick flick turns the page even when it did not travel half a page.
  if (std::fabs(velocity) > 600 && std::fabs(moved) > 20) target = page_ + (moved < 0 ? 1 : -1);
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
  return n->Get<UiButton>() || n->Get<UiToggle>();
}

bool Blocked(const Node* n) {
  for (const Node* p = n; p; p = p->parent())
    if (auto* g = p->Get<UiGroup>(); g && !g->blocksRaycasts) return true;
  return false;
}

bool Interactable(const Node* n) {
  for (const Node* p = n; p; p = p->parent())
    if (auto* g = p->Get<UiGroup>(); g && !g->interactable) return false;
  return true;
}

void Collect(Node* n, std::vector<HitCandidate>& out, int& index) {
  if (!n->activeInHierarchy()) return;
  if (n->Get<UiRect>() && TakesPointer(n)) out.push_back({n, CanvasOrder(n), index++});
  for (Node* c : n->children()) Collect(c, out, index);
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
  Registry().erase(&engine_);
}

UiSystem& UiSystem::Install(Engine& engine) {
  if (UiSystem* s = Of(engine)) return *s;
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
  std::stable_sort(all.begin(), all.end(), [](const HitCandidate& a, const HitCandidate& b) {
    return a.order != b.order ? a.order < b.order : a.index < b.index;
  });
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    Node* n = it->node;
    if (Blocked(n)) continue;
    Rect r = n->Get<UiRect>()->ScreenRect();
    if (!r.Contains(pos)) continue;
    ClipRect clip = UiEffectiveClip(n);
    if (clip.enabled && !Rect{clip.x, clip.y, clip.w, clip.h}.Contains(pos)) continue;
    return n;
  }
  return nullptr;
}

void UiSystem::EarlyFrame() {
  for (UiLayout* layout : engine_.FindAll<UiLayout>())
    if (layout->node()->activeInHierarchy()) layout->Arrange();

  InputState& in = engine_.input();
  double now = engine_.time().realTime;
  if (in.pointerDown) {
    Node* hit = HitTest(in.pointerPos);
    overUi_ = hit != nullptr;
    pressed_.reset();
    scroll_.reset();
    dragBecameScroll_ = false;
    pressPos_ = lastPos_ = in.pointerPos;
    lastTime_ = now;
    velocity_ = 0;
    for (Node* n = hit; n; n = n->parent()) {
      if (!pressed_) {
        auto* b = n->Get<UiButton>();
        auto* t = n->Get<UiToggle>();
        if ((b && b->interactable) || (t && t->interactable)) {
          if (Interactable(n)) pressed_ = n;
          if (b && b->interactable) b->pressed = true;
        }
      }
      if (auto* s = n->Get<UiPagedScroll>(); s && !scroll_) scroll_ = s;
    }
  }
  if (in.pointerHeld && !in.pointerDown) {
    double dt = now - lastTime_;
    if (dt > 0) velocity_ = static_cast<float>((in.pointerPos.x - lastPos_.x) / dt) * 0.6f + velocity_ * 0.4f;
    lastPos_ = in.pointerPos;
    lastTime_ = now;
    if (UiPagedScroll* s = scroll_.get()) {
      if (!dragBecameScroll_ && std::fabs(in.pointerPos.x - pressPos_.x) > 12) {
        dragBecameScroll_ = true;
        if (Node* p = pressed_.get())
          if (auto* b = p->Get<UiButton>()) b->pressed = false;
        pressed_.reset();
        s->BeginDrag(pressPos_);
      }
      if (dragBecameScroll_) s->Drag(in.pointerPos);
    }
  }
  if (in.pointerUp) {
    if (UiPagedScroll* s = scroll_.get(); s && dragBecameScroll_) s->EndDrag(in.pointerPos, velocity_);
    if (Node* p = pressed_.get()) {
      if (auto* b = p->Get<UiButton>()) b->pressed = false;
      Node* hit = HitTest(in.pointerPos);
      bool inside = hit && (hit == p || hit->IsDescendantOf(p));
      if (inside && p->activeInHierarchy()) {
        if (auto* b = p->Get<UiButton>(); b && b->interactable)
          b->Click();
        else if (auto* t = p->Get<UiToggle>(); t && t->interactable)
          t->SetIsOn(!t->isOn());
      }
    }
    pressed_.reset();
    scroll_.reset();
    dragBecameScroll_ = false;
  }
}

}  // namespace eng
