#include "platform/gfx/Sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace eng {

Vec2 Sprite::LocalSize() const {
  if (size.x > 0 && size.y > 0) return size;
  if (texture != 0) {
    if (auto img = Textures::Get(texture); img && !img->Empty()) {
      float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
      return {img->width / ppu, img->height / ppu};
    }
  }
  return size;
}

eng::Bounds Sprite::Bounds() const {
  Vec2 s = LocalSize();
  Matrix2D m = node() ? node()->WorldMatrix() : Matrix2D{};
  float hx = s.x * 0.5f, hy = s.y * 0.5f;
  const Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  eng::Bounds b{m.Apply(corners[0]), m.Apply(corners[0])};
  for (const Vec2& c : corners) {
    Vec2 p = m.Apply(c);
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  }
  return b;
}

void Sprite::CollectDraw(DrawList& list, const DrawContext&) {
  if (!node() || color.a <= 0) return;
  Vec2 s = LocalSize();
  if (s.x <= 0 || s.y <= 0) return;
  // A quad carries centre, size and one rotation; the node's matrix is split into those.
  // A skew from a rotated parent with uneven scale is not representable and is dropped.
  Matrix2D m = node()->WorldMatrix();
  float sx = std::sqrt(m.a * m.a + m.b * m.b);
  float sy = std::sqrt(m.c * m.c + m.d * m.d);
  if (sx <= 0 || sy <= 0) return;
  bool mirrored = m.a * m.d - m.b * m.c < 0;

  DrawQuad q;
  q.space = Space::World;
  q.texture = texture;
  q.center = {m.tx, m.ty};
  q.size = {s.x * sx, s.y * sy};
  q.rotationDeg = std::atan2(m.b, m.a) * kRadToDeg;
  q.color = color;
  // The angle comes from the x axis, so a mirrored matrix is an upside-down picture.
  if (flipX) std::swap(q.u0, q.u1);
  if (flipY != mirrored) std::swap(q.v0, q.v1);
  q.fill = fill;
  q.fillAmount = fillAmount;
  q.additive = additive;
  q.sortingOrder = sortingOrder;
  list.Add(q);
}

TweenHandle FadeSprite(Sprite* sprite, float toAlpha, float seconds) {
  if (!sprite || !sprite->node()) return {};
  Ref<Sprite> ref(sprite);
  return sprite->engine()
      .tweens()
      .Float(sprite->node(), sprite->alpha(), toAlpha, seconds,
             [ref](float a) {
               if (Sprite* s = ref.get()) s->SetAlpha(a);
             })
      .SetEase(Ease::Linear);
}

}  // namespace eng
