/*
 * Simulates and draws particle bursts. Play appends particles with randomised values, OnFrame ages
 * and moves them, and CollectDraw turns each survivor into a world-space quad. Settings are read
 * live, so changing gravity or colours also affects particles in flight.
 */
#include "platform/fx/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"

namespace eng {

void ParticleEffect::OnCreate() {
  if (playOnCreate) Play();
}

void ParticleEffect::Play() {
  auto& rnd = engine().random();
  const ParticleSettings& s = settings;
  Vec2 origin = node()->position().xy();
  played_ = true;
  for (int i = 0; i < s.count; ++i) {
    Particle p;
    // Direction 90 with spread 180 gives angles from 0 to 180 degrees.
    float a = (s.directionDeg + rnd.Range(-0.5f, 0.5f) * s.spreadDeg) * kDegToRad;
    float speed = rnd.Range(s.speedMin, s.speedMax);
    Vec2 dir{std::cos(a), std::sin(a)};
    // The square root spreads starts evenly over the disc's area: a draw of 0.25 lands at half the
    // radius, which encloses a quarter of it.
    float r = s.spawnRadius * std::sqrt(rnd.Value());
    p.pos = origin + dir * r;
    p.vel = dir * speed;
    p.life = rnd.Range(s.lifetimeMin, s.lifetimeMax);
    p.size = rnd.Range(s.sizeMin, s.sizeMax);
    p.rot = rnd.Range(0.0f, 360.0f);
    p.spin = rnd.Range(s.spinMin, s.spinMax);
    p.texture =
        s.textures.empty() ? 0 : s.textures[rnd.Range(0, static_cast<int>(s.textures.size()))];
    particles_.push_back(p);
  }
}

void ParticleEffect::OnFrame() {
  float dt = engine().time().deltaTime;
  const ParticleSettings& s = settings;
  // Clamped at zero so a long frame stops particles instead of reversing them: drag 0.5 over 3
  // seconds would give -0.5.
  float damp = std::max(0.0f, 1.0f - s.drag * dt);
  for (Particle& p : particles_) {
    p.vel.y += s.gravity * dt;
    p.vel = p.vel * damp;
    p.pos = p.pos + p.vel * dt;
    p.rot += p.spin * dt;
    p.age += dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  // played_ keeps an effect that hasn't been played yet from destroying its node.
  if (played_ && particles_.empty() && destroyWhenDone) {
    played_ = false;
    engine().Destroy(node());
  }
}

void ParticleEffect::CollectDraw(DrawList& list, const DrawContext&) {
  const ParticleSettings& s = settings;
  for (const Particle& p : particles_) {
    float t = p.life > 0 ? std::min(1.0f, p.age / p.life) : 1;
    DrawQuad q;
    q.space = Space::World;
    q.texture = p.texture;
    q.center = p.pos;
    float size = p.size * Lerp(1.0f, s.sizeEnd, t);
    q.size = {size, size};
    q.rotationDeg = p.rot;
    q.color = {Lerp(s.colorStart.r, s.colorEnd.r, t), Lerp(s.colorStart.g, s.colorEnd.g, t),
               Lerp(s.colorStart.b, s.colorEnd.b, t), Lerp(s.colorStart.a, s.colorEnd.a, t)};
    q.additive = s.additive;
    q.sortingOrder = s.sortingOrder;
    list.Add(q);
  }
}

}  // namespace eng
