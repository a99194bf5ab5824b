// The game scene under load: the busiest frame, what the engine and game add over a bare
// physics step of the same bodies, start-up to the first frame, and a 1000-stage session.
#include <box2d/box2d.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "autoplay/AutoPlayer.h"
#include "bench/bench.h"
#include "content/scenes/GameSetup.h"
#include "gameplay/Circle.h"
#include "gameplay/GamePlayManager.h"
#include "platform/engine/Log.h"
#include "platform/gfx/Renderer.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/services/LocalAds.h"
#include "platform/storage/PrefStore.h"
#include "state/GameManager.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A complete game on a manual clock, with a fixed seed and preferences kept in memory, so a run
// neither waits for real time nor touches a save on disk. A debugStage of 0 means a normal start;
// any other value starts at that stage.
struct Game {
  std::unique_ptr<eng::Engine> engine;
  GameRuntime* runtime = nullptr;
  explicit Game(int scene, int debugStage = 0, eng::Vec2 screen = {540, 960}) {
    eng::Log::SetEcho(false);
    // These are statics that outlive a Game, so a bench that ran earlier in the same process would
    // otherwise pass its score, stage and lives on to this one.
    GameManager::_score = GameManager::_stage = 0;
    GameManager::isGameOver = false;
    GamePlayManager::lives = 5;
    eng::EngineConfig cfg;
    cfg.seed = 42;
    cfg.clock = std::make_shared<eng::ManualClock>();
    cfg.prefs = std::make_shared<eng::PrefStore>(eng::MakeMemoryPrefStorage());
    cfg.screenPixels = screen;
    engine = std::make_unique<eng::Engine>(cfg);
    GameSetupOptions opts;
    if (debugStage) {
      opts.scenes.debugStart = true;
      opts.scenes.debugStage = debugStage;
    }
    // Set-up comes before the scene load, and the video length is changed in between, so the scene
    // starts with both in place. The runtime pointer is only borrowed; Game never deletes it.
    runtime = &SetUpGame(*engine, opts);
    // Keeps a continue video, which the player watches by default, from filling the run with
    // waiting.
    runtime->ads->settings().videoSeconds = 0.2;
    engine->LoadSceneNow(scene);
  }
};

// Resident memory now, from the second field of statm, which Linux gives in pages. Pages are
// counted as 4 KB, so 2560 pages give 10240 KB. A file that can't be opened or parsed gives 0.
long CurrentRssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

// A copy of every body and fixture of `src` in a world of its own, with no engine around it.
std::unique_ptr<b2World> MirrorWorld(b2World& src) {
  auto world = std::make_unique<b2World>(src.GetGravity());
  for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) {
    b2BodyDef def;
    def.type = b->GetType();
    def.position = b->GetPosition();
    def.angle = b->GetAngle();
    def.linearVelocity = b->GetLinearVelocity();
    def.angularVelocity = b->GetAngularVelocity();
    def.bullet = b->IsBullet();
    def.gravityScale = b->GetGravityScale();
    def.fixedRotation = b->IsFixedRotation();
    b2Body* copy = world->CreateBody(&def);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      // Box2D clones the shape in CreateFixture, so the copy doesn't depend on the source world's
      // fixtures afterwards.
      fd.shape = f->GetShape();
      fd.isSensor = f->IsSensor();
      fd.density = f->GetDensity();
      copy->CreateFixture(&fd);
    }
  }
  return world;
}

}  // namespace

WW_BENCH(game_frame_busiest_boss) {
  Game g(1, 5);
  AutoPlayer bot(*g.engine);
  // Play the boss wheel to its last knife, then measure the frames of the burst: the wheel
  // with every knife and apple thrown off and the effects in flight.
  bot.RunUntil(
      [&] {
        // The circle can be null between wheels, which counts as not there yet. With a totalKnife
        // of 8 this stops at 7 stuck knives.
        Circle* c = GamePlayManager::instance->currentCircle.get();
        return c && static_cast<int>(c->hitedKnife.size()) >= c->totalKnife - 1;
      },
      60);
  bot.RunUntil(
      [&] {
        // The null test has to come before the sizes are read. A lost game or a vanished wheel
        // also ends the wait, so it rarely needs the full 20 s of game time.
        return GameManager::isGameOver || !GamePlayManager::instance->currentCircle ||
               static_cast<int>(GamePlayManager::instance->currentCircle->hitedKnife.size()) >=
                   GamePlayManager::instance->currentCircle->totalKnife;
      },
      20);
  bot.Step();
  bot.Step();
  auto* physics = eng::PhysicsSystem::Of(*g.engine);
  int bodies = physics->world().GetBodyCount();
  // Copied before the timed frames, so the bare world starts from the same poses and velocities as
  // the first of them.
  auto mirror = MirrorWorld(physics->world());
  double frameUs = 0;
  int frames = 0;
  for (; frames < 60; ++frames) {
    auto t0 = Clock::now();
    // Calls the engine directly instead of bot.Step, so the player's own watching and tapping stay
    // out of the figure. Sixty frames make one second of game time.
    g.engine->Frame(1.0 / 60.0);
    frameUs += Ms(Clock::now() - t0) * 1000;
  }
  frameUs /= frames;
  double bareUs = bench::MicrosPerCall([&] { mirror->Step(1.0f / 60.0f, 8, 3); }, 200, 0.2);
  reporter.Report("game_frame_busiest_boss", frameUs, "us");
  reporter.Report("game_busiest_bodies", bodies, "bodies");
  reporter.Report("game_box2d_bare_step_same_bodies", bareUs, "us");
  // A 300 us frame over a 100 us bare step reports 3. The test avoids dividing by zero.
  reporter.Report("game_frame_over_bare_box2d", bareUs > 0 ? frameUs / bareUs : 0, "x");
}

WW_BENCH(game_startup_to_first_frame) {
  // A screen size of its own makes the pictures be drawn afresh, as at a real start.
  auto t0 = Clock::now();
  Game g(0, 0, {541, 962});
  g.engine->Frame(1.0 / 60.0);
  // Drawing is inside the timed span, since start-up here ends with a finished picture and not
  // just with a stepped frame.
  eng::Image first = eng::RenderOffscreen(*g.engine, 541, 962);
  double ms = Ms(Clock::now() - t0);
  reporter.Report("game_startup_to_first_frame", ms, "ms");
  reporter.Report("game_first_frame_pixels", first.width * first.height, "px");
}

WW_BENCH(game_soak_1000_stages) {
  Game g(1);
  AutoPlayer bot(*g.engine);
  int played = 0, last = 0;
  long rss100 = 0, nodes100 = 0;
  auto t0 = Clock::now();
  // The game-time limit ends the loop if the player stops getting through stages; the
  // stages_played figure then shows fewer than 1000.
  while (played < 1000 && g.engine->time().time < 60000) {
    bot.Step();
    // Any change of stage counts as one played, including a drop back to an earlier stage after a
    // loss, so the total is not the highest stage reached.
    if (GameManager::Stage() != last) {
      last = GameManager::Stage();
      ++played;
      // The baseline waits for 100 stages so that caches and pools filled early on don't show up
      // as growth.
      if (played == 100) {
        rss100 = CurrentRssKb();
        nodes100 = static_cast<long>(g.engine->LiveNodeCount());
      }
    }
  }
  long rss1000 = CurrentRssKb();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  reporter.Report("game_soak_stages_played", played, "stages");
  reporter.Report("game_soak_game_time", g.engine->time().time, "s");
  reporter.Report("game_soak_wall_time", Ms(Clock::now() - t0) / 1000, "s");
  // Linux gives ru_maxrss in KB. It is the peak of the whole process, so benches that ran before
  // this one can raise it.
  reporter.Report("game_soak_peak_rss", usage.ru_maxrss / 1024.0, "MB");
  reporter.Report("game_soak_rss_growth_100_to_1000", static_cast<double>(rss1000 - rss100), "KB");
  reporter.Report("game_soak_live_nodes_at_100", nodes100, "nodes");
  reporter.Report("game_soak_live_nodes_at_1000", g.engine->LiveNodeCount(), "nodes");
}
