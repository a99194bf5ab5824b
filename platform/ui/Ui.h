#pragma once
// UI controls on a screen canvas. Every UI node carries a UiRect; controls are components
// beside it. Controls draw in screen pixels (see platform/gfx/DrawList.h) and take pointer
// input through the UiSystem, which runs in the engine's early frame.
//
// Coordinates: a canvas has a reference resolution (1080 x 1920 by default) and is scaled to
// the letterboxed 9:16 play area. Rect values are in canvas units, y up within the parent
// rect (anchors 0..1 from the parent's bottom-left, like common engines).
//
// Order: canvases draw and take the pointer by sortOrder (higher on top); within a canvas, later
// nodes in tree order are on top. Layouts, toggle graphics and paged views are brought up to date
// by the UiSystem before input (early frame) and again before drawing (late frame).
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/gfx/DrawList.h"
#include "platform/services/Event.h"
#include "platform/tween/Tween.h"

namespace eng {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x, y: bottom-left corner (canvas) or top-left (screen)
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class UiCanvas : public Cloneable<UiCanvas> {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0: match width, 1: match height
  int sortOrder = 0;                // canvases draw in this order, over the world
  // A canvas nested in another one keeps its own rect space; its items use the nearest
  // canvas's sortOrder.

  // Screen pixels per canvas unit, and the play-area rect in screen pixels.
  float Scale(Vec2 screenPixels) const;
  Rect PlayArea(Vec2 screenPixels) const;
};

class UiRect : public Cloneable<UiRect> {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;     // pivot offset from the anchor point, canvas units
  Vec2 sizeDelta{100, 100};  // size beyond the anchors' span, canvas units

  // Stretch to the parent with the given insets (left, bottom, right, top).
  void Stretch(float l = 0, float b = 0, float r = 0, float t = 0);
  void SetSize(float w, float h) { sizeDelta = {w, h}; }
  // Anchor to a point of the parent (0..1), with the pivot there too, at an offset.
  void Place(Vec2 anchor, Vec2 offset, Vec2 size);

  Rect CanvasRect() const;   // in the canvas's units, y up, origin bottom-left of the canvas
  Rect ScreenRect() const;   // in screen pixels, y down (the node's scale applied)
  UiCanvas* canvas() const;  // the nearest canvas at or above the node
};

// Alpha and input of a subtree.
class UiGroup : public Cloneable<UiGroup> {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Shared by the drawable controls: the group alpha above, and the clip of masks above.
float UiEffectiveAlpha(const Node* node);
ClipRect UiEffectiveClip(const Node* node);
// Where the node is drawn: its screen rect with the pressed look of buttons above it applied.
Rect UiDrawRect(const Node* node);

class UiImage : public Cloneable<UiImage>, public Drawable {
 public:
  TextureId texture = 0;  // 0: a plain colour rectangle
  Color color;
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;
  bool raycastTarget = true;
  void CollectDraw(DrawList& list, const DrawContext& ctx) override;
};

class UiText : public Cloneable<UiText>, public Drawable {
 public:
  std::string text;
  float fontSize = 48;  // canvas units
  Color color;
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = false;
  float outline = 0;  // canvas units
  Color outlineColor{0, 0, 0, 0.75f};

  void SetText(std::string t) { text = std::move(t); }
  // Width of the text on one line, canvas units.
  float PreferredWidth() const;
  // Height of the text laid out in the rect's width (wrapped when `wrap`), canvas units.
  float PreferredHeight() const;
  void CollectDraw(DrawList& list, const DrawContext& ctx) override;
};

class UiButton : public Cloneable<UiButton> {
 public:
  bool interactable = true;
  int AddListener(std::function<void()> fn) { return onClick.Add(std::move(fn)); }
  void RemoveAllListeners() { onClick.Clear(); }
  void Click() { onClick.Invoke(); }  // what a tap does
  Event<> onClick;
  bool pressed = false;  // held down with the pointer over it (for the pressed look)

  // The look: a pressed button shrinks with everything on it and darkens its own image; one
  // that cannot be pressed (its flag or a group above) greys its own image.
  float pressedScale = 0.94f;
  Color pressedTint{0.80f, 0.80f, 0.80f, 1};
  Color disabledTint{0.55f, 0.55f, 0.55f, 0.65f};
  // Interactable itself and under no non-interactable group.
  bool IsInteractable() const;
};

class UiToggle : public Cloneable<UiToggle> {
 public:
  UiToggle() = default;
  // A copy (a template instance) finds its graphics at the same places below its own node.
  UiToggle(const UiToggle& other);

  bool interactable = true;
  Node* onGraphic = nullptr;   // shown when on (the child named "On" if unset)
  Node* offGraphic = nullptr;  // shown when off ("Off")
  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);  // notifies when the value changes
  void SetIsOnWithoutNotify(bool value);
  int AddListener(std::function<void(bool)> fn) { return onValueChanged.Add(std::move(fn)); }
  void RemoveAllListeners() { onValueChanged.Clear(); }
  Event<bool> onValueChanged;

  // Shows the graphic of the current value (the UiSystem also does it every frame).
  void RefreshGraphics();

 private:
  bool isOn_ = false;
  std::string onPath_, offPath_;  // graphics of the source, for copies
};

class UiLayout : public Cloneable<UiLayout> {
 public:
  enum class Direction { Horizontal, Vertical, Grid };
  Direction direction = Direction::Vertical;
  float spacing = 0;
  Vec2 cellSize{100, 100};  // grid cells (rows and columns keep each child's own size)
  int columns = 1;          // grid
  float padding = 0;        // before the first child
  bool reverse = false;     // vertical: bottom to top; horizontal: right to left
  // Active children with a rect, in order; each is anchored to the start edge (centred across).
  void Arrange();  // also done every frame by the UiSystem
};

// Clips the drawing and the hit-testing of everything below it to its rect.
class UiMask : public Cloneable<UiMask> {};

// Pages side by side, one in view, moved by horizontal drags. Its own rect takes drags; a press
// that travels more than dragThresholdPx sideways becomes a scroll and cancels the press on any
// button below it. On release it snaps to the nearest page, or turns one page for a flick.
class UiPagedScroll : public Cloneable<UiPagedScroll> {
 public:
  UiPagedScroll() = default;
  UiPagedScroll(const UiPagedScroll& other);  // a copy finds its content below its own node

  // Its active children are the pages: each is sized to the view and placed one view width
  // after the other. Without content (or pages) pageCount is used as set.
  Node* content = nullptr;
  int pageCount = 1;
  float snapSeconds = 0.25f;
  float dragThresholdPx = 12;   // screen pixels
  float flickSpeed = 500;       // canvas units per second at release
  float flickMinDistance = 24;  // canvas units a flick must travel
  int currentPage() const { return page_; }
  void GoToPage(int page, bool animate = true);
  Event<int> onPageChanged;

  // Driven by the UiSystem.
  void BeginDrag(Vec2 screenPos);
  void Drag(Vec2 screenPos);
  void EndDrag(Vec2 screenPos, float velocityPxPerSec);
  bool dragging() const { return dragging_; }
  float offset() const { return offset_; }  // current scroll, canvas units (0 = page 0)
  float PageWidth() const;                  // canvas units
  // Places the content and the pages for the current offset (the UiSystem does it each frame).
  void Refresh();

 private:
  void SetOffset(float v);
  Node* Content();
  int page_ = 0;
  bool dragging_ = false;
  float offset_ = 0;
  float dragStartOffset_ = 0;
  Vec2 dragStart_;
  TweenHandle snap_;
  std::string contentPath_;
  friend class UiSystem;
};

// Routes the pointer to the controls. Install once per engine; the engine keeps it.
class UiSystem : public EngineSystem {
 public:
  // The engine's system, made and handed to the engine on the first call.
  static UiSystem& Install(Engine& engine);
  static UiSystem* Of(Engine& engine);
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;
  void EarlyFrame() override;
  void LateFrame() override;
  // The last press went down over a control that takes the pointer.
  bool PointerOverUi() const { return overUi_; }
  // The topmost node under a screen point that takes the pointer (tests use it).
  Node* HitTest(Vec2 screenPos) const;
  // Arranges layouts, shows toggle graphics and places paged views now.
  void Refresh();

 private:
  void UpdatePointer();
  Engine& engine_;
  bool overUi_ = false;
  Ref<Node> pressed_;
  Ref<UiPagedScroll> scroll_;
  Vec2 pressPos_;
  Vec2 lastPos_;
  double lastTime_ = 0;
  float velocity_ = 0;
  bool dragBecameScroll_ = false;
};

}  // namespace eng
