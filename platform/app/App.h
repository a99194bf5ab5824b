#pragma once
// Runs the game: in a window (desktop, or the browser's canvas), or headless at a fixed step
// for scripted runs and screenshots.
//
//   int main(int argc, char** argv) {
//     return eng::RunApp(argc, argv, [](eng::Engine& e) { /* register scenes, load the first */ });
//   }
#include <functional>
#include <memory>
#include <string>

#include "platform/app/AppOptions.h"
#include "platform/app/InputFeed.h"
#include "platform/gfx/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace eng {

class Engine;
class DeviceServices;
class PrefStorage;

using SetupGame = std::function<void(Engine&)>;

// Parses the command line, prints --help or the error (exit code 2), then runs.
int RunApp(int argc, char** argv, SetupGame setupGame);
// Makes the engine (preferences in the data folder, or the browser's storage), opens the window
// unless headless, calls setupGame, and runs until quit. In the browser it hands the loop to
// the page and does not return.
int RunApp(const AppOptions& options, SetupGame setupGame);

// Steps `engine` at 1/60 s for the options' seconds with the scripted inputs, writing the
// screenshots asked for. Returns 0, or 1 when a screenshot could not be written.
int RunHeadless(Engine& engine, const AppOptions& options);

// The window runner. RunFrame() does one iteration (events, one engine frame, drawing,
// presenting) so the browser can call it from its animation frames.
class WindowApp {
 public:
  WindowApp(Engine& engine, const AppOptions& options);
  ~WindowApp();
  WindowApp(const WindowApp&) = delete;
  WindowApp& operator=(const WindowApp&) = delete;

  // Opens the window and its renderer and sets the engine's screen size. False on failure.
  bool Open();
  // False once the app is quitting (the engine has been shut down by then).
  bool RunFrame();
  // Native only: waits so frames keep to the engine's targetFrameRate.
  void LimitFrameRate();
  // Application-level pause from the platform (the page hidden, the app sent to background).
  void SetBackground(bool inBackground);

  Engine& engine() { return engine_; }
  Renderer* renderer() { return renderer_.get(); }
  bool quitting() const { return quit_; }
  int exitCode() const { return exitCode_; }
  unsigned long long frames() const { return frames_; }

 private:
  void HandleEvent(const SDL_Event& e);
  void UpdatePause();
  void UpdateScreenSize();
  Vec2 WindowToScreen(float x, float y) const;  // window coordinates (points)
  Vec2 OutputPixelToScreen(Vec2 p) const;
  void Quit();
  bool WriteScreenshot(const std::string& path);

  Engine& engine_;
  AppOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  InputFeed feed_;
  InputScript script_;
  bool quit_ = false;
  int exitCode_ = 0;
  bool minimized_ = false, unfocused_ = false, background_ = false;
  bool mouseHeld_ = false;
  long long finger_ = -1;  // the touch that acts as the pointer; -1: none
  bool vsync_ = false;
  uint64_t lastCounter_ = 0;
  double nextFrameAt_ = 0;  // seconds on the performance counter
  unsigned long long frames_ = 0;
  int shots_ = 0;
};

namespace app_platform {
// Implemented per platform (App_native.cpp, App_web.cpp).
std::unique_ptr<PrefStorage> MakePrefStorage(const std::string& dataDir);
std::shared_ptr<DeviceServices> MakeServices();
// Runs the window's frames: a loop on the desktop; the browser's main loop on the web.
int RunWindowLoop(std::unique_ptr<WindowApp> app, std::shared_ptr<Engine> engine);
}  // namespace app_platform

}  // namespace eng
