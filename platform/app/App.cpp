/*
 * Builds an engine from the parsed options and runs it in one of two ways: fixed steps with
 * optional offscreen rendering, or an SDL window whose loop belongs to app_platform. Both ways
 * gather input in an InputFeed and apply it to the engine just before Engine::Frame. In the
 * window, RunFrame drains the events, settles the pause state, measures the time gone by, steps
 * the engine, draws, reads screenshots and presents, in that order. Open must succeed first,
 * because the event handling and the coordinate conversions use the renderer it creates. Positions
 * go through the letterbox viewport, so the engine gets them relative to its own screen size.
 */
#include "platform/app/App.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Services.h"
#include "platform/storage/PrefStore.h"

namespace eng {

namespace {

// Two 32-bit draws fill the high and low halves. The counter is mixed in because random_device is
// allowed to be deterministic. The cast must come before the shift, since shifting a 32-bit value
// by 32 is undefined.
uint64_t ClockSeed() {
  std::random_device rd;
  return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ SDL_GetPerformanceCounter();
}

// The zero point is arbitrary, so only differences between two readings mean anything.
double Seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

bool Write(const Image& image, const std::string& path) {
  if (WritePng(image, path)) {
    Log::Info("screenshot " + path);
    return true;
  }
  Log::Error("could not write the screenshot " + path);
  return false;
}

}  // namespace

int RunApp(int argc, char** argv, SetupGame setupGame) {
  ParsedOptions parsed = ParseAppOptions(argc, argv);
  // argc can be 0 and argv[0] can be null, so the messages need a fallback name.
  const char* program = argc > 0 && argv[0] ? argv[0] : "whirlwood";
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s: %s\n", program, parsed.error.c_str());
    return 2;
  }
  // Handled before the other overload sees it, because only here can the usage text show the real
  // program name.
  if (parsed.options.help) {
    std::fputs(AppUsage(program).c_str(), stdout);
    return 0;
  }
  return RunApp(parsed.options, std::move(setupGame));
}

int RunApp(const AppOptions& options, SetupGame setupGame) {
  if (options.help) {
    std::fputs(AppUsage().c_str(), stdout);
    return 0;
  }
  const std::string dir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  std::error_code ec;
  // The error_code overload does not throw: a folder that cannot be made gives a warning and the
  // run goes on. A folder that already exists is not an error.
  std::filesystem::create_directories(dir, ec);
  if (ec) Log::Warn("could not make the data folder " + dir + ": " + ec.message());
  Log::SetFolder(dir);

  EngineConfig config;
  // This tests whether a seed was given, not its value, so --seed 0 is used as the seed 0.
  config.seed = options.seed ? *options.seed : ClockSeed();
  config.prefs = std::make_shared<PrefStore>(app_platform::MakePrefStorage(dir));
  // Scripted runs never vibrate, open pages or quit the machine's way.
  if (!options.headless) config.services = app_platform::MakeServices();
  // No window exists yet, so this size comes from the options alone; WindowApp::Open replaces it
  // with the drawable's real size.
  Viewport vp = LetterboxViewport(options.Size());
  config.screenPixels = {vp.w, vp.h};
  auto engine = std::make_shared<Engine>(config);
  Log::Info("data folder " + dir + ", seed " + std::to_string(config.seed));

  if (options.headless) {
    // Calling an empty std::function throws, so a missing setupGame is skipped.
    if (setupGame) setupGame(*engine);
    int rc = RunHeadless(*engine, options);
    engine->Shutdown();
    return rc;
  }
  // The app keeps a reference to the engine and is declared after it, so when Open fails and both
  // are destroyed here, the app goes first.
  auto app = std::make_unique<WindowApp>(*engine, options);
  if (!app->Open()) return 1;
  // The window is open, so the game sees the real screen size when it makes its art.
  if (setupGame) setupGame(*engine);
  // Ownership of both passes to the platform loop, which must keep the engine alive for as long as
  // the app.
  return app_platform::RunWindowLoop(std::move(app), std::move(engine));
}

int RunHeadless(Engine& engine, const AppOptions& windowOrHeadless) {
  AppOptions options = windowOrHeadless;
  options.headless = true;  // the headless default size
  const Vec2 out = options.Size();
  const Viewport vp = LetterboxViewport(out);
  const Vec2 screen{vp.w, vp.h};
  engine.SetScreenPixels(screen);
  std::unique_ptr<OffscreenTarget> target;
  // Without a screenshot path there is no target, and the frames are stepped without being drawn.
  if (!options.screenshot.empty())
    target = std::make_unique<OffscreenTarget>(static_cast<int>(out.x), static_cast<int>(out.y));
  if (target && !target->ok()) return 1;

  const double dt = 1.0 / 60.0;
  // The default 5 seconds make 300 frames. A tiny time such as 0.001 s rounds to 0 frames and is
  // raised to 1, so there is a frame to write.
  const long frames = std::max(1L, std::lround(options.HeadlessSeconds() * 60));
  InputFeed feed;
  InputScript script(options.inputs);
  auto toScreen = [&](Vec2 p) { return OutputToScreen(p, vp, screen); };
  int rc = 0, shots = 0;
  for (long f = 0; f < frames; ++f) {
    // A quit ends the stepping early, but the final screenshot below is still written.
    if (engine.services().quitRequested) break;
    // The script gets the time at which the coming frame ends, as in WindowApp::RunFrame. Half the
    // screen size is the centre, for taps without a position.
    script.Feed(engine.time().time + dt, feed, screen * 0.5f, toScreen);
    feed.Apply(engine.input());
    engine.Frame(dt);
    // Counting starts with the first frame: 300 frames with a shot every 30 write at f = 0, 30,
    // ... 270, numbered 0 to 9. A failed write sets the exit code but does not stop the run.
    if (target && options.screenshotEvery > 0 && f % options.screenshotEvery == 0)
      if (!Write(target->Render(engine), NumberedPath(options.screenshot, shots++))) rc = 1;
  }
  if (target && !Write(target->Render(engine), options.screenshot)) rc = 1;
  return rc;
}

// ---- window ----

WindowApp::WindowApp(Engine& engine, const AppOptions& options)
    : engine_(engine), options_(options), script_(options.inputs) {}

WindowApp::~WindowApp() {
  // Teardown runs against the order of creation: renderer_ was built on sdl_, and sdl_ on the
  // window.
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  // Tied to the window because Open has already released the video subsystem itself when the
  // window could not be created.
  if (window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowApp::Open() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // Stops mouse clicks from also arriving as finger events, which would compete with the mouse for
  // the single pointer.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Makes Android's back button arrive as the SDLK_AC_BACK key that HandleEvent looks for, instead
  // of leaving the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("no video: ") + SDL_GetError());
    return false;
  }
  Vec2 size = options_.Size();
  window_ = SDL_CreateWindow("Whirlwood", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             static_cast<int>(size.x), static_cast<int>(size.y),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    Log::Error(std::string("no window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  vsync_ = engine_.time().vSyncCount > 0;
  sdl_ = SDL_CreateRenderer(window_, -1,
                            SDL_RENDERER_ACCELERATED | (vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!sdl_) {
    Log::Warn(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdl_) {
    Log::Error(std::string("no renderer: ") + SDL_GetError());
    // The window is left for the destructor, which also releases the video subsystem.
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdl_, &info);
  renderer_ = std::make_unique<Renderer>(sdl_);
  // Needs renderer_, so it cannot run any earlier. RunApp calls setupGame after this.
  UpdateScreenSize();
  Vec2 px = renderer_->OutputSize();
  Log::Info(std::string("renderer ") + (info.name ? info.name : "?") + ", " +
            std::to_string(static_cast<int>(px.x)) + "x" + std::to_string(static_cast<int>(px.y)) +
            " pixels" + (vsync_ ? ", vsync" : ""));
  // The first frame's time is counted from here, so it includes what setupGame takes, unless a
  // pause restarts the count.
  lastCounter_ = SDL_GetPerformanceCounter();
  return true;
}

// An empty viewport is ignored, so the engine keeps its last usable size, and an unchanged size is
// not set again.
void WindowApp::UpdateScreenSize() {
  Viewport vp = LetterboxViewport(renderer_->OutputSize(), renderer_->playAspect);
  Vec2 screen{vp.w, vp.h};
  if (screen.x > 0 && screen.y > 0 && !(screen == engine_.screenPixels()))
    engine_.SetScreenPixels(screen);
}

Vec2 WindowApp::OutputPixelToScreen(Vec2 p) const {
  Vec2 out = renderer_->OutputSize();
  return OutputToScreen(p, LetterboxViewport(out, renderer_->playAspect), engine_.screenPixels());
}

// In a window 450 points wide with 900 drawable pixels, kx is 2 and x = 100 becomes output pixel
// 200. A window size of 0 falls back to a factor of 1 rather than dividing by zero.
Vec2 WindowApp::WindowToScreen(float x, float y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  Vec2 out = renderer_->OutputSize();
  // Events come in window points; on high-density screens the drawable has more pixels.
  float kx = ww > 0 ? out.x / ww : 1, ky = wh > 0 ? out.y / wh : 1;
  return OutputPixelToScreen({x * kx, y * ky});
}

// Called from outside the event batch, so it applies the pause at once; HandleEvent only sets the
// flags and leaves that to RunFrame.
void WindowApp::SetBackground(bool inBackground) {
  background_ = inBackground;
  UpdatePause();
}

// One reason is enough to pause, but resuming needs all three flags clear: a window that is
// restored without focus stays paused. Past the early return, the code runs only when the state
// changes.
void WindowApp::UpdatePause() {
  bool pause = minimized_ || unfocused_ || background_;
  if (pause == engine_.paused()) return;
  if (pause) {
    // A finger or button held when the app went away is never released to us.
    if (engine_.input().pointerHeld || mouseHeld_ || finger_ >= 0)
      feed_.PointerUp(engine_.input().pointerPos);
    // With the press forgotten, a release that arrives later is ignored instead of sending a
    // second PointerUp.
    mouseHeld_ = false;
    finger_ = -1;
  }
  engine_.SetPaused(pause);
  Log::Info(pause ? "paused" : "resumed");
  // The time away is not a frame.
  lastCounter_ = SDL_GetPerformanceCounter();
  // Zero makes LimitFrameRate start a new schedule from the current time.
  nextFrameAt_ = 0;
}

void WindowApp::Quit() {
  // The engine is shut down once, however many quit requests arrive.
  if (quit_) return;
  quit_ = true;
  engine_.Shutdown();
}

void WindowApp::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      Quit();
      break;
    case SDL_RENDER_DEVICE_RESET:
      // After a device reset the old textures are no longer usable and have to be created again.
      renderer_->DropTextures();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      background_ = true;
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          unfocused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          unfocused_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          UpdateScreenSize();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches also arrive as mouse events; the finger events handle those.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // There is one pointer: a press is ignored while a finger or the button already holds it.
      if (finger_ >= 0 || mouseHeld_) break;
      mouseHeld_ = true;
      feed_.PointerDown(
          WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      // Only a press that was accepted gets a release.
      if (!mouseHeld_) break;
      mouseHeld_ = false;
      feed_.PointerUp(
          WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      // Moves are passed on with no button held too, but not while a finger owns the pointer.
      if (e.motion.which == SDL_TOUCH_MOUSEID || finger_ >= 0) break;
      feed_.PointerMove(
          WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_FINGERDOWN:
      if (finger_ >= 0 || mouseHeld_) break;  // only the first finger points
      finger_ = static_cast<long long>(e.tfinger.fingerId);
      // Finger positions are fractions of the window from 0 to 1, so they scale straight to output
      // pixels: 0.5 on a 900 pixel wide output is 450. WindowToScreen would be wrong here.
      feed_.PointerDown(OutputPixelToScreen(
          {e.tfinger.x * renderer_->OutputSize().x, e.tfinger.y * renderer_->OutputSize().y}));
      break;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (static_cast<long long>(e.tfinger.fingerId) != finger_) break;
      Vec2 out = renderer_->OutputSize();
      Vec2 p = OutputPixelToScreen({e.tfinger.x * out.x, e.tfinger.y * out.y});
      if (e.type == SDL_FINGERUP) {
        finger_ = -1;
        feed_.PointerUp(p);
      } else {
        feed_.PointerMove(p);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SDL_Keycode k = e.key.keysym.sym;
      // Key repeats are dropped, so holding the key down gives one BackDown.
      if (e.key.repeat || (k != SDLK_ESCAPE && k != SDLK_AC_BACK)) break;
      if (e.type == SDL_KEYDOWN)
        feed_.BackDown();
      else
        feed_.BackUp();
      break;
    }
    default:
      break;
  }
}

bool WindowApp::RunFrame() {
  if (quit_ || !renderer_) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  // Once per batch: a window being mapped reports shown, hidden and shown again at once.
  UpdatePause();
  if (!quit_ && engine_.services().quitRequested) Quit();
  if (quit_) return false;

  uint64_t now = SDL_GetPerformanceCounter();
  double dt =
      static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  // Moved on before the pause check, so idle iterations while paused do not add up into a later
  // frame.
  lastCounter_ = now;
  if (engine_.paused()) return true;

  // Checked on every running frame, so a changed playAspect takes effect without a window event.
  UpdateScreenSize();
  if ((engine_.time().vSyncCount > 0) != vsync_) {
    vsync_ = engine_.time().vSyncCount > 0;
    SDL_RenderSetVSync(sdl_, vsync_ ? 1 : 0);
  }
  // A long gap counts for at most maximumDeltaTime: with a maximum of 0.1, a gap of 0.5 s at time
  // 10 feeds the script up to 10.1, not 10.5.
  double frameEnd =
      engine_.time().time + std::min(dt, static_cast<double>(engine_.time().maximumDeltaTime));
  script_.Feed(frameEnd, feed_, engine_.screenPixels() * 0.5f,
               [this](Vec2 p) { return OutputPixelToScreen(p); });
  feed_.Apply(engine_.input());
  engine_.Frame(dt);
  ++frames_;
  // Measured in game time, so pauses do not use it up. The small tolerance absorbs rounding in the
  // summed frame times, which could otherwise cost an extra frame.
  bool last = options_.seconds && engine_.time().time >= *options_.seconds - 1e-9;

  renderer_->RenderFrame(engine_);
  // Pixels are read before presenting: afterwards the back buffer is undefined.
  if (!options_.screenshot.empty()) {
    // frames_ has already been incremented, so subtracting 1 puts the first frame in shot 0, as in
    // RunHeadless.
    if (options_.screenshotEvery > 0 && (frames_ - 1) % options_.screenshotEvery == 0)
      if (!WriteScreenshot(NumberedPath(options_.screenshot, shots_++))) exitCode_ = 1;
    if (last && !WriteScreenshot(options_.screenshot)) exitCode_ = 1;
  }
  SDL_RenderPresent(sdl_);
  if (last) Quit();
  return !quit_;
}

bool WindowApp::WriteScreenshot(const std::string& path) {
  Vec2 out = renderer_->OutputSize();
  Image img(static_cast<int>(out.x), static_cast<int>(out.y));
  if (img.Empty() || SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                                          img.width * 4) != 0) {
    Log::Error(std::string("could not read the frame: ") + SDL_GetError());
    return false;
  }
  // RGBA32 stores the bytes as R, G, B, A, so every fourth byte from index 3 is alpha. Setting it
  // to 255 keeps the PNG opaque whatever blending left there.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return Write(img, path);
}

void WindowApp::LimitFrameRate() {
  const int fps = engine_.time().targetFrameRate;
  if (fps <= 0) {
    nextFrameAt_ = 0;
    return;
  }
  if (vsync_) {
    // The display already paces frames at the target rate or slower.
    SDL_DisplayMode mode{};
    // With a target of 60, a 60 Hz display needs no wait here, while a 144 Hz one falls through to
    // the timer below.
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 &&
        mode.refresh_rate <= fps + 1)
      return;
  }
  const double period = 1.0 / fps;
  double now = Seconds();
  // Adding the period to the schedule, not to the current time, lets a slightly late frame be made
  // up. At 60 fps with 10.000 planned, arriving at 10.005 aims for 10.0167; arriving at 10.020 is
  // over a period late, so the schedule restarts and aims for 10.0367.
  if (nextFrameAt_ == 0 || now - nextFrameAt_ > period) nextFrameAt_ = now;  // fell behind
  nextFrameAt_ += period;
  // With vsync, wake a little early and let the present wait for the display.
  double target = nextFrameAt_ - (vsync_ ? 0.002 : 0);
  double wait = target - now;
  // SDL_Delay may oversleep, so it stops short and the loop below spins away the rest: a wait of
  // 10.5 ms sleeps for 9 ms.
  if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000));
  while (Seconds() < target) {
  }
}

}  // namespace eng
