// The desktop side of the runner: files for the preferences, the system browser for links.
#include <SDL.h>

#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Services.h"
#include "platform/storage/PrefStorage.h"

namespace eng {

namespace {

class DesktopServices : public DeviceServices {
 public:
  bool OpenUrl(const std::string& url) override {
    if (!DeviceServices::OpenUrl(url)) return false;  // refuses anything but http(s)
    if (SDL_OpenURL(url.c_str()) != 0) {
      Log::Warn("could not open " + url + ": " + SDL_GetError());
      return false;
    }
    return true;
  }
};

}  // namespace

namespace app_platform {

std::unique_ptr<PrefStorage> MakePrefStorage(const std::string& dataDir) {
  return MakeFilePrefStorage(dataDir);
}

std::shared_ptr<DeviceServices> MakeServices() { return std::make_shared<DesktopServices>(); }

int RunWindowLoop(std::unique_ptr<WindowApp> app, std::shared_ptr<Engine> engine) {
  while (app->RunFrame()) {
    if (app->engine().paused())
      SDL_WaitEventTimeout(nullptr, 100);  // nothing to draw until something happens
    else
      app->LimitFrameRate();
  }
  int rc = app->exitCode();
  app.reset();
  engine.reset();
  SDL_Quit();  // the window side started SDL; the rest (audio) is done with by now
  return rc;
}

}  // namespace app_platform
}  // namespace eng
