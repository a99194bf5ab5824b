// The browser side of the runner: the page's animation frames drive RunFrame, local storage
// keeps the preferences, and links and vibration go through the page.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Services.h"
#include "platform/storage/PrefStorage.h"

namespace {

EM_JS(void, ww_vibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});

EM_JS(void, ww_open_url, (const char* url),
      { window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer'); });

// EM_JS bodies are C++ tokens (and clang-format splits "===" apart): "==" only.
EM_JS(void, ww_first_frame, (), {
  if (typeof window.whirlwood_first_frame == 'function') window.whirlwood_first_frame();
});

class WebServices : public eng::DeviceServices {
 public:
  void Vibrate() override {
    ++vibrations;
    ww_vibrate(40);
  }
  bool OpenUrl(const std::string& url) override {
    if (!DeviceServices::OpenUrl(url)) return false;
    ww_open_url(url.c_str());
    return true;
  }
  // A page cannot close itself; quitting would only freeze the game.
  void Quit() override { eng::Log::Info("quit ignored in the browser"); }
};

struct WebLoop {
  std::unique_ptr<eng::WindowApp> app;
  std::shared_ptr<eng::Engine> engine;
  bool toldFirstFrame = false;
};

void Tick(void* arg) {
  auto* loop = static_cast<WebLoop*>(arg);
  if (!loop->app->RunFrame()) {
    emscripten_cancel_main_loop();
    return;
  }
  if (!loop->toldFirstFrame && loop->app->frames() > 0) {
    loop->toldFirstFrame = true;
    ww_first_frame();
  }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
  static_cast<WebLoop*>(arg)->app->SetBackground(e->hidden);
  return EM_FALSE;
}

const char* OnBeforeUnload(int, const void*, void* arg) {
  static_cast<WebLoop*>(arg)->engine->Shutdown();  // the final save
  return nullptr;                                  // no "leave this page?" prompt
}

}  // namespace

namespace eng::app_platform {

std::unique_ptr<PrefStorage> MakePrefStorage(const std::string&) {
  return MakeWebPrefStorage("whirlwood");
}

std::shared_ptr<DeviceServices> MakeServices() { return std::make_shared<WebServices>(); }

int RunWindowLoop(std::unique_ptr<WindowApp> app, std::shared_ptr<Engine> engine) {
  // Lives as long as the page.
  auto* loop = new WebLoop{std::move(app), std::move(engine)};
  emscripten_set_visibilitychange_callback(loop, EM_FALSE, OnVisibility);
  emscripten_set_beforeunload_callback(loop, OnBeforeUnload);
  // Frames come from requestAnimationFrame; this never blocks and does not return.
  emscripten_set_main_loop_arg(Tick, loop, 0, 1);
  return 0;
}

}  // namespace eng::app_platform
