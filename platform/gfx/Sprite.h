#pragma once
// A picture attached to a node: wheels, knives, apples, chips. Drawn in world space, centred on
// the node, through the main camera. Hidden with SetEnabled(false).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/gfx/DrawList.h"
#include "platform/tween/Tween.h"

namespace eng {

class Sprite : public Cloneable<Sprite>, public Drawable {
 public:
  Sprite() = default;
  explicit Sprite(TextureId texture, int sortingOrder = 0)
      : texture(texture), sortingOrder(sortingOrder) {}

  TextureId texture = 0;  // 0: a plain rectangle of `color`, `size` big
  Color color;            // tint; its alpha fades the picture
  int sortingOrder = 0;   // lower draws first
  // Picture pixels per world unit at scale 1 (a 512-px wheel is 5.12 units wide).
  float pixelsPerUnit = 100;
  // World size at scale 1, overriding the picture's pixel size (art made at a screen-matched
  // resolution keeps its place in the world). Zero: from the picture and pixelsPerUnit.
  Vec2 size;
  bool flipX = false;
  bool flipY = false;
  bool additive = false;
  FillMethod fill = FillMethod::None;
  float fillAmount = 1;

  // Untransformed size in world units (scale 1, no rotation).
  Vec2 LocalSize() const;
  // World-space axis-aligned box around the transformed picture.
  eng::Bounds Bounds() const;

  void SetAlpha(float a) { color.a = a; }
  float alpha() const { return color.a; }

  void CollectDraw(DrawList& list, const DrawContext& ctx) override;
};

// Fades the sprite's alpha to `toAlpha` over `seconds` of game time (linear). The tween belongs
// to the sprite's node, so destroying the node ends it. A null sprite gives an empty handle.
TweenHandle FadeSprite(Sprite* sprite, float toAlpha, float seconds);

}  // namespace eng
