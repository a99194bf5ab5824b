#pragma once
// UI controls on a screen canvas. Every UI node carries a UiRect; controls are components
// beside it. Controls draw in screen pixels (see platform/gfx/DrawList.h) and take pointer
// input through the UiSystem, which runs in the engine's early frame.
//
// Coordinates: a canvas has a reference resolution (1080 x 1920 by default) and is scaled to
// the letterboxed 9:16 play area. Rect values are in canvas units, y up within the parent
// rect (anchors 0..1 from the parent's bottom-left, like common engines).
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/gfx/DrawList.h"
#include "platform/services/Event.h"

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

  // Screen pixels per canvas unit, and the play-area rect in screen pixels.
  float Scale(Vec2 screenPixels) const;
  Rect PlayArea(Vec2 screenPixels) const;
};

class UiRect : public Cloneable<UiRect> {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;  // pivot offset from the anchor point, canvas units
  Vec2 sizeDelta{100, 100};  // size beyond the anchors' span, canvas units

  // Stretch to the parent with the given insets (left, bottom, right, top).
  void Stretch(float l = 0, float b = 0, float r = 0, float t = 0);
  void SetSize(float w, float h) { sizeDelta = {w, h}; }
  // Anchor to a point of the parent (0..1), with the pivot there too, at an offset.
  void Place(Vec2 anchor, Vec2 offset, Vec2 size);

  Rect CanvasRect() const;  // in the canvas's units, y up, origin bottom-left of the canvas
  Rect ScreenRect() const;  // in screen pixels, y down (the node's scale applied)
  UiCanvas* canvas() const;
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
  void CollectDraw(DrawList& list, const DrawContext& ctx) override;
};

class UiButton : public Cloneable<UiButton> {
 public:
  bool interactable = true;
  int AddListener(std::function<void()> fn) { return onClick.Add(std::move(fn)); }
  void RemoveAllListeners() { onClick.Clear(); }
  void Click() { onClick.Invoke(); }  // what a tap does
  Event<> onClick;
  bool pressed = false;  // held down now (for the pressed look)
};

class UiToggle : public Cloneable<UiToggle> {
 public:
  bool interactable = true;
  Node* onGraphic = nullptr;   // shown when on (resolved at creation by name "On" if unset)
  Node* offGraphic = nullptr;  // shown when off ("Off")
  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);  // notifies when the value changes
  void SetIsOnWithoutNotify(bool value);
  int AddListener(std::function<void(bool)> fn) { return onValueChanged.Add(std::move(fn)); }
  void RemoveAllListeners() { onValueChanged.Clear(); }
  Event<bool> onValueChanged;

 private:
  void RefreshGraphics();
  bool isOn_ = false;
};

class UiLayout : public Cloneable<UiLayout> {
 public:
  enum class Direction { Horizontal, Vertical, Grid };
  Direction direction = Direction::Vertical;
  float spacing = 0;
  Vec2 cellSize{100, 100};  // grid cells; also the child size for rows and columns when >0
  int columns = 1;          // grid
  float padding = 0;
  bool reverse = false;     // vertical: bottom to top
  void Arrange();           // also done every frame by the UiSystem
};

class UiMask : public Cloneable<UiMask> {};

class UiPagedScroll : public Cloneable<UiPagedScroll> {
 public:
  Node* content = nullptr;  // its children are the pages, laid side by side
  int pageCount = 1;
  float snapSeconds = 0.25f;
  int currentPage() const { return page_; }
  void GoToPage(int page, bool animate = true);
  Event<int> onPageChanged;

  // Driven by the UiSystem.
  void BeginDrag(Vec2 screenPos);
  void Drag(Vec2 screenPos);
  void EndDrag(Vec2 screenPos, float velocityPxPerSec);
  bool dragging() const { return dragging_; }
  float offset() const { return offset_; }  // current scroll, canvas units (0 = page 0)

 private:
  int page_ = 0;
  bool dragging_ = false;
  float offset_ = 0;
  float dragStartOffset_ = 0;
  Vec2 dragStart_;
  friend class UiSystem;
};

// Routes the pointer to the controls. Install once per engine.
class UiSystem : public EngineSystem {
 public:
  static UiSystem& Install(Engine& engine);
  static UiSystem* Of(Engine& engine);
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  void EarlyFrame() override;
  bool PointerOverUi() const { return overUi_; }
  // The topmost node under a screen point that takes the pointer (tests use it).
  Node* HitTest(Vec2 screenPos) const;

 private:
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
