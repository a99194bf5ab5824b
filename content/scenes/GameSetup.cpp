/*
 * Turns a bare engine into the running game in one call. Physics and UI go in first, then the ad
 * and analytics services and optional sound output, then assets sized for the screen, and last the
 * scene registrations. The engine keeps the runtime object that owns physics, services and sound,
 * and its destructor closes the sound and unhooks the services.
 */
#include "content/scenes/GameSetup.h"

#include <algorithm>

#include "ads/GameConfig.h"
#include "content/scenes/Assets.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/gfx/DrawList.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/services/LocalAds.h"
#include "platform/services/LocalAnalytics.h"
#include "platform/ui/Ui.h"

namespace {
// Pictures not needed by the first screen are drawn one per frame once the game is running,
// so the first frame comes quickly and later scenes find them ready.
class PictureWarmer : public eng::EngineSystem {
 public:
  explicit PictureWarmer(eng::Engine& e) : engine_(e) { engine_.AddSystem(this); }
  ~PictureWarmer() override { engine_.RemoveSystem(this); }
  void LateFrame() override {
    // Once WarmNext reports nothing left, done_ stays set and later frames cost only this test.
    if (!done_ && engine_.time().frameCount > 2) done_ = !eng::Textures::WarmNext();
  }

 private:
  eng::Engine& engine_;
  bool done_ = false;
};
}  // namespace

GameRuntime::~GameRuntime() {
  if (audio) audio->Close();
  // Cleared only while the global still points at this runtime's service, so one installed later
  // by another setup survives.
  if (eng::CurrentAdService() == ads.get()) eng::SetAdService(nullptr);
  if (eng::CurrentAnalytics() == analytics.get()) eng::SetAnalytics(nullptr);
}

std::string DefaultContentDir() {
#ifdef WHIRLWOOD_WEB
  return "/content/data";
#else
  return WHIRLWOOD_CONTENT_DIR;
#endif
}

GameRuntime& SetUpGame(eng::Engine& engine, const GameSetupOptions& options) {
  auto rt = std::make_shared<GameRuntime>();
  engine.Keep(rt);
  rt->physics = eng::PhysicsSystem::Install(engine);
  eng::UiSystem::Install(engine);

  if (!options.dataDir.empty())
    AdSettings::Current() = AdSettings::LoadFromFile(options.dataDir + "/ads.json");
  rt->ads = std::make_shared<eng::LocalAdService>(engine);
  eng::SetAdService(rt->ads);
  rt->analytics = std::make_shared<eng::LocalAnalytics>(options.dataDir);
  eng::SetAnalytics(rt->analytics);

  if (options.openAudioDevice) {
    rt->audio = std::make_unique<eng::AudioDevice>(eng::Audio::mixer());
    rt->audio->Open();
  }

  eng::Vec2 px = engine.screenPixels();
  // Height of the largest 9:16 area that fits: a 1920x1080 screen gives 1080 and q = 1.125.
  // Smaller screens stay at 1 and larger ones stop at 2.
  float playH = std::min(px.y, px.x * 16.0f / 9.0f);
  float q = std::clamp(playH / 960.0f, 1.0f, 2.0f);
  BuildAssets(engine, options.contentDir.empty() ? DefaultContentDir() : options.contentDir, q);
  RegisterGameScenes(engine, options.scenes);
  engine.Keep(std::make_shared<PictureWarmer>(engine));
  return *rt;
}
