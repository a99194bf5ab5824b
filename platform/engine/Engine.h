#pragma once
// The engine: owns every node, runs the frame loop, loads scenes, schedules routines,
// delayed calls, tweens and physics steps. One engine is "current" at a time; the game's
// static helpers reach it through Engine::Current().
//
// One frame (Frame(dt)):
//   1. start step for behaviours that have not started (repeated for ones created meanwhile)
//   2. fixed steps (physics) for the time accumulated; contacts delivered after each step
//   3. systems' early frame (UI input), then OnFrame of every active behaviour
//   4. routines, then delayed and repeating calls, then tweens
//   5. systems' late frame; destroys due this frame; a requested scene load; preference flush
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Services.h"

namespace eng {

class PrefStore;
class TweenSystem;

struct TimeState {
  double time = 0;      // game time, seconds since the engine started
  float deltaTime = 0;  // seconds of the current frame
  double realTime = 0;  // app time, seconds (not paused)
  unsigned long long frameCount = 0;
  float fixedDeltaTime = 1.0f / 60.0f;
  float maximumDeltaTime = 0.1f;  // longer frames are clipped (a stall does not warp the game)
  int targetFrameRate = -1;       // -1: as fast as the display allows
  int vSyncCount = 1;
};

// A platform module that takes part in the frame (physics, UI input, audio, rendering).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void EarlyFrame() {}
  virtual void LateFrame() {}
  virtual void SceneUnloading() {}
};

struct EngineConfig {
  uint64_t seed = 1;
  std::shared_ptr<DeviceClock> clock;        // default: SystemClock
  std::shared_ptr<PrefStore> prefs;          // default: a memory store
  std::shared_ptr<DeviceServices> services;  // default: logging stand-ins
  Vec2 screenPixels{540, 960};
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  // Unique for every engine made in this process (addresses can be reused).
  unsigned long long serial() const { return serial_; }
  static bool HasCurrent();
  void MakeCurrent();

  // --- objects ---
  Node* CreateNode(std::string name, Node* parent = nullptr);
  // An inert object tree in the template library: never updated, copied by Instantiate.
  // Templates live as long as the engine.
  Node* CreateTemplate(std::string name);
  Node* Instantiate(const Node* source, Node* parent = nullptr);
  Node* Instantiate(const Node* source, Vec3 worldPos, float worldRotDeg, Node* parent = nullptr);
  template <class T>
  T* Instantiate(const T* sourceComponent, Node* parent = nullptr) {
    return Twin(sourceComponent, Instantiate(sourceComponent->node(), parent));
  }
  template <class T>
  T* Instantiate(const T* sourceComponent, Vec3 pos, float rot, Node* parent = nullptr) {
    return Twin(sourceComponent, Instantiate(sourceComponent->node(), pos, rot, parent));
  }
  // Destroyed at the end of this frame (delay 0) or at the first frame end after the delay.
  void Destroy(Node* node, double delaySeconds = 0);
  void DestroyImmediate(Node* node);
  void KeepAcrossLoads(Node* node);
  const std::vector<Node*>& Roots() const { return roots_; }
  Node* FindByName(std::string_view name) const;
  size_t LiveNodeCount() const;
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> out;
    for (auto& n : nodes_)
      if (!n->dying_)
        for (auto& c : n->components_)
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* FindFirst() const {
    for (auto& n : nodes_)
      if (!n->dying_ && n->activeInHierarchy())
        if (auto* t = n->Get<T>()) return t;
    return nullptr;
  }

  // --- scenes ---
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(std::string name, SceneBuilder build);
  // The load happens at the end of the current frame; the new scene runs from the next one.
  void LoadScene(int index);
  void LoadScene(std::string_view name);
  // Loads right away (start-up and tests).
  void LoadSceneNow(int index);
  int activeSceneIndex() const { return activeScene_; }
  std::string activeSceneName() const;
  int SceneIndex(std::string_view name) const;
  using SceneLoadedFn = std::function<void(int index, const std::string& name)>;
  int AddSceneLoadedListener(SceneLoadedFn fn);
  void RemoveSceneLoadedListener(int token);

  // --- the frame ---
  void Frame(double dtSeconds);
  void SetPaused(bool paused);  // application pause / resume
  bool paused() const { return paused_; }
  void Shutdown();  // quit: final save

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  InputState& input() { return input_; }
  Random& random() { return random_; }
  DeviceClock& clock() { return *clock_; }
  PrefStore& prefs() { return *prefs_; }
  DeviceServices& services() { return *services_; }
  TweenSystem& tweens() { return *tweens_; }
  Vec2 screenPixels() const { return screenPixels_; }
  void SetScreenPixels(Vec2 px) { screenPixels_ = px; }
  Camera* mainCamera() const;

  // Keeps a resource (a system, a service) alive exactly as long as the engine: it is
  // released when the engine shuts down, after every component has been detached.
  void Keep(std::shared_ptr<void> resource) { kept_.push_back(std::move(resource)); }
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);

  // --- routines and calls (used through Behaviour) ---
  RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopRoutinesOf(const Behaviour* owner);
  size_t RunningRoutineCount() const;
  void AddInvoke(Behaviour* owner, std::string method, double delay, double repeat);
  void CancelInvokes(const Behaviour* owner, std::string_view method, bool all);
  bool HasInvoke(const Behaviour* owner, std::string_view method) const;
  size_t PendingInvokeCount() const { return invokes_.size(); }

  // Delivers a contact to every behaviour of `self` (the physics system calls these).
  void DeliverCollision(Node* self, Node* other);
  void DeliverTrigger(Node* self, Node* other);

 private:
  friend class Node;
  friend class Component;
  template <class T>
  static T* Twin(const T* source, Node* copy) {
    // The component at the same place in the copy as `source` in its tree.
    const Node* src = source->node();
    const auto& comps = src->components();
    size_t index = 0;
    for (size_t i = 0; i < comps.size(); ++i)
      if (comps[i].get() == source) index = i;
    return static_cast<T*>(copy->components()[index].get());
  }

  Node* NewNode(std::string name, bool isTemplate);
  void OnActivityChanged(Node* node, bool nowActive);
  void OnComponentEnabledChanged(Component* c);
  Node* CloneTree(const Node* source, std::vector<Node*>& created);
  Node* Copy(const Node* source, Node* parent, const Vec3* worldPos, float worldRot);
  void RegisterComponent(Node* node, Component* c);
  void ActivateComponent(Node* node, Component* c);
  void SendCreate(Behaviour* b);
  void SendEnable(Behaviour* b);
  void SendDisable(Behaviour* b);
  void RunCreates(const std::vector<Node*>& nodes);
  void KillNode(Node* node);
  void RunStarts();
  void RunRoutines();
  void RunInvokes();
  void ProcessDestroys();
  void UnloadScene();
  void BuildScene(int index);
  void FreeDeadNodes();

  struct RoutineSlot {
    Routine::Handle handle;
    Behaviour* owner;
    std::shared_ptr<LifeToken> ownerLife;
    unsigned long long id;
    bool stopped = false;
    bool running = false;
    unsigned long long startFrame = 0;  // frame it ran up to its first wait in
  };
  bool Resume(RoutineSlot& slot);

  struct InvokeEntry {
    Behaviour* owner;
    std::shared_ptr<LifeToken> ownerLife;
    std::string method;
    double due;
    double repeat;
    bool cancelled = false;
  };
  struct DelayedDestroy {
    Ref<Node> node;
    double due;
  };

  TimeState time_;
  InputState input_;
  Random random_;
  std::shared_ptr<DeviceClock> clock_;
  std::shared_ptr<PrefStore> prefs_;
  std::shared_ptr<DeviceServices> services_;
  std::unique_ptr<TweenSystem> tweens_;
  Vec2 screenPixels_;

  std::vector<std::unique_ptr<Node>> nodes_;      // live scene nodes, creation order
  std::vector<std::unique_ptr<Node>> templates_;  // template library
  std::vector<std::unique_ptr<Node>> graveyard_;  // destroyed, freed at frame end
  std::vector<Node*> roots_;
  std::vector<Behaviour*> behaviours_;  // creation order
  std::vector<Behaviour*> pendingStart_;
  std::vector<EngineSystem*> systems_;
  std::vector<RoutineSlot> routines_;
  std::vector<InvokeEntry> invokes_;
  std::vector<Ref<Node>> destroyAtEnd_;
  std::vector<DelayedDestroy> destroyLater_;

  struct SceneEntry {
    std::string name;
    SceneBuilder build;
  };
  std::vector<SceneEntry> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  std::vector<std::pair<int, SceneLoadedFn>> sceneLoaded_;
  int nextListener_ = 1;

  bool loading_ = false;  // creation steps are held back while a scene is being built
  std::vector<Node*> loadingNodes_;
  bool paused_ = false;
  bool deaths_ = false;  // a node died this frame: its entries need sweeping
  double fixedAccumulator_ = 0;
  unsigned long long nextNodeId_ = 1;
  unsigned long long nextRoutineId_ = 1;
  Engine* previous_ = nullptr;
  std::vector<std::shared_ptr<void>> kept_;
  unsigned long long serial_;
};

// Shorthands for game code.
inline Engine& World() { return Engine::Current(); }
inline const TimeState& Time() { return Engine::Current().time(); }

}  // namespace eng
