// Engine core figures: one frame of a busy scene, and copying a template tree the size of a
// wheel with its knives and apples.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

// A little work per frame, of the kind a knife or an apple does: move and turn a bit.
class Drifter : public eng::Cloneable<Drifter, eng::Behaviour> {
 public:
  float speed = 1;
  float phase = 0;
  void OnFrame() override {
    phase += eng::Time().deltaTime * speed;
    eng::Node* n = node();
    eng::Vec3 p = n->localPosition();
    p.y = std::sin(phase) * 0.1f;
    n->SetLocalPosition(p);
    n->SetLocalRotation(n->localRotation() + speed);
  }
};

// A component the copy has to clone on every node, with some state to copy.
class Tag : public eng::Cloneable<Tag, eng::Behaviour> {
 public:
  int kind = 0;
  float weight = 1;
  std::string label = "piece";
};

eng::EngineConfig QuietConfig() {
  eng::EngineConfig cfg;
  cfg.clock = std::make_shared<eng::ManualClock>();
  cfg.seed = 1;
  return cfg;
}

}  // namespace

WW_BENCH(engine_frame_10000_behaviours) {
  eng::Log::SetEcho(false);
  eng::Engine engine(QuietConfig());
  for (int i = 0; i < 10000; ++i) {
    auto* d = engine.CreateNode("n" + std::to_string(i))->Add<Drifter>();
    d->speed = 0.5f + static_cast<float>(i % 7);
  }
  engine.Frame(1.0 / 60);  // start step out of the way
  double us = bench::MicrosPerCall([&] { engine.Frame(1.0 / 60); }, 50, 0.5);
  reporter.Report("engine_frame_10000_behaviours", us, "us");
}

WW_BENCH(engine_instantiate_50_object_template) {
  eng::Log::SetEcho(false);
  eng::Engine engine(QuietConfig());
  // A wheel with a rim of 49 pieces, some with a child of their own.
  eng::Node* root = engine.CreateTemplate("wheel");
  root->Add<Tag>();
  eng::Node* last = root;
  for (int i = 1; i < 50; ++i) {
    eng::Node* n = engine.CreateTemplate("piece" + std::to_string(i));
    n->SetParent(i % 5 == 0 ? last : root, false);
    n->SetLocalPosition({std::cos(i * 0.13f), std::sin(i * 0.13f), 0});
    n->SetLocalRotation(i * 7.0f);
    n->Add<Tag>()->kind = i;
    last = n;
  }
  size_t live = 0;
  // The frame frees the destroyed copy, so the node count stays flat call after call.
  double us = bench::MicrosPerCall(
      [&] {
        eng::Node* copy = engine.Instantiate(root);
        engine.DestroyImmediate(copy);
        engine.Frame(1.0 / 60);
        live = engine.LiveNodeCount();
      },
      200, 0.5);
  double frameUs = bench::MicrosPerCall([&] { engine.Frame(1.0 / 60); }, 200, 0.2);
  if (live != 0) std::fprintf(stderr, "engine_instantiate: %zu nodes left behind\n", live);
  reporter.Report("engine_instantiate_50_object_template", us - frameUs, "us");
}
