/*
 * Drives the node world one frame at a time and maps between screen and world coordinates for an
 * orthographic camera. Callbacks run by game code can add nodes, components, routines or delayed
 * calls in the middle of a loop, so the loops here walk by index, swap lists out first, or look
 * entries up again by id. Removal has two stages: KillNode runs the callbacks and marks things
 * dead, and FreeDeadNodes later erases the entries and frees the memory. While loading_ is set,
 * creation callbacks are held back, and RunCreates sends them once the scene or copied tree is
 * complete. Routines and delayed calls hold their owner's life token, which is tested before the
 * raw owner pointer is used.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/engine/Log.h"
#include "platform/storage/PrefStore.h"
#include "platform/tween/Tween.h"

namespace eng {
namespace {
// Set by MakeCurrent; the destructor of the current engine puts back the one it replaced.
Engine* g_current = nullptr;
}

// --- routines' awaitables ---

void Routine::promise_type::unhandled_exception() { Log::Error("a routine threw; ending it"); }

// Turns the relative wait into an absolute game time that RunRoutines compares against. At time
// 2.0 a wait of 0.5 gives wakeTime 2.5.
coro::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  wait.kind = WaitState::Kind::Seconds;
  wait.wakeTime = Engine::Current().time().time + w.seconds;
  return {};
}

// --- camera ---

Vec2 Camera::ViewSize(Vec2 screen) const {
  // orthographicSize is half the view height. Size 5 on a 540 x 960 screen gives h = 10 and w = 10
  // / 960 * 540 = 5.625. A zero screen height yields zero width instead of a division by zero.
  float h = orthographicSize * 2;
  float w = screen.y > 0 ? h / screen.y * screen.x : 0;
  return {w, h};
}

// Pixels count down from the top left while world y grows upwards, hence the swapped subtraction
// for v. With the camera at the origin, size 5 and a 540 x 960 screen, pixel (0, 0) maps to
// (-2.8125, 5). Without a node the camera counts as sitting at the origin.
Vec2 Camera::ScreenToWorld(Vec2 px, Vec2 screen) const {
  Vec2 view = ViewSize(screen);
  Vec2 c = node() ? node()->position().xy() : Vec2{};
  float u = screen.x > 0 ? px.x / screen.x : 0, v = screen.y > 0 ? px.y / screen.y : 0;
  return {c.x + (u - 0.5f) * view.x, c.y + (0.5f - v) * view.y};
}

// The inverse of ScreenToWorld, with the same flip of y. An empty view gives pixel 0 on that axis.
Vec2 Camera::WorldToScreen(Vec2 w, Vec2 screen) const {
  Vec2 view = ViewSize(screen);
  Vec2 c = node() ? node()->position().xy() : Vec2{};
  float u = view.x > 0 ? (w.x - c.x) / view.x + 0.5f : 0;
  float v = view.y > 0 ? 0.5f - (w.y - c.y) / view.y : 0;
  return {u * screen.x, v * screen.y};
}

// --- engine ---

Engine::Engine(EngineConfig config)
    : random_(config.seed),
      clock_(config.clock ? config.clock : std::make_shared<SystemClock>()),
      prefs_(config.prefs ? config.prefs : std::make_shared<PrefStore>(MakeMemoryPrefStorage())),
      services_(config.services ? config.services : std::make_shared<DeviceServices>()),
      tweens_(std::make_unique<TweenSystem>()),
      screenPixels_(config.screenPixels) {
  static unsigned long long serials = 0;
  // Incremented before use, so the first engine gets 1.
  serial_ = ++serials;
  MakeCurrent();
}

Engine::~Engine() {
  // Tear down without running game code: behaviours see no OnDestroy at engine shutdown.
  for (auto& slot : routines_)
    if (slot.handle) slot.handle.destroy();
  // The coroutine frames go first, because destroying them runs the destructors of their locals
  // while the nodes still exist.
  routines_.clear();
  for (auto& n : nodes_)
    for (auto& c : n->components_)
      if (c->attached_) {
        // Cleared before the call, so the component already counts as detached inside OnDetach.
        c->attached_ = false;
        c->OnDetach();
      }
  while (!kept_.empty()) kept_.pop_back();  // newest first
  if (g_current == this) g_current = previous_;
}

// Ends the process when no engine is current; code that may run without one must ask HasCurrent
// first.
Engine& Engine::Current() {
  if (!g_current) {
    Log::Error("no engine is running");
    std::terminate();
  }
  return *g_current;
}
bool Engine::HasCurrent() { return g_current != nullptr; }
void Engine::MakeCurrent() {
  // Frame calls this each time, so without the test an engine would soon record itself as its own
  // predecessor.
  if (g_current != this) previous_ = g_current;
  g_current = this;
}

// Templates go into their own list and never into nodes_ or roots_, which keeps them out of
// searches, counts and scene unloading. A scene node starts as a root until SetParent moves it.
// Both kinds draw ids from the same counter.
Node* Engine::NewNode(std::string name, bool isTemplate) {
  auto node = std::make_unique<Node>(*this, std::move(name), isTemplate);
  node->id_ = nextNodeId_++;
  Node* raw = node.get();
  if (isTemplate) {
    templates_.push_back(std::move(node));
  } else {
    nodes_.push_back(std::move(node));
    roots_.push_back(raw);
    if (loading_) loadingNodes_.push_back(raw);
  }
  return raw;
}

Node* Engine::CreateNode(std::string name, Node* parent) {
  Node* n = NewNode(std::move(name), false);
  if (parent) n->SetParent(parent, false);
  return n;
}

Node* Engine::CreateTemplate(std::string name) { return NewNode(std::move(name), true); }

// On an active node outside loading, the behaviour is created and enabled before this returns.
// Otherwise creation is left to RunCreates after a load, or to OnActivityChanged when the node
// becomes active.
void Engine::RegisterComponent(Node* node, Component* c) {
  c->attached_ = true;
  c->OnAttach();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    behaviours_.push_back(b);
    if (!loading_ && node->activeInHierarchy()) {
      SendCreate(b);
      // OnCreate may have destroyed or disabled the behaviour, so both are tested again.
      if (b->alive() && b->enabled()) SendEnable(b);
    }
  }
}

void Engine::SendCreate(Behaviour* b) {
  if (b->created_) return;
  // Set before the callback so that a nested activation from inside OnCreate cannot send it twice.
  b->created_ = true;
  b->OnCreate();
}

// Sends OnEnable once until the matching SendDisable. A behaviour toggled off and on before its
// start step is queued twice; RunStarts skips the second entry through started_.
void Engine::SendEnable(Behaviour* b) {
  if (b->enableSent_ || !b->alive()) return;
  b->enableSent_ = true;
  b->OnEnable();
  if (!b->started_) pendingStart_.push_back(b);
}

void Engine::SendDisable(Behaviour* b) {
  if (!b->enableSent_) return;
  b->enableSent_ = false;
  b->OnDisable();
}

void Engine::RunCreates(const std::vector<Node*>& nodes) {
  // Creation steps first, for every node; enabling follows each creation.
  for (Node* n : nodes) {
    // Nodes that are inactive now get their creation step from OnActivityChanged when they are
    // switched on.
    if (n->dying_ || !n->activeInHierarchy()) continue;
    // The size is read again on each turn because OnCreate may add components to this node.
    for (size_t i = 0; i < n->components_.size() && !n->dying_; ++i)
      if (auto* b = dynamic_cast<Behaviour*>(n->components_[i].get())) {
        SendCreate(b);
        if (!n->dying_ && b->enabled() && n->activeInHierarchy()) SendEnable(b);
      }
  }
}

// Called with the node whose state changed; carries the change to the descendants it really
// affects.
void Engine::OnActivityChanged(Node* root, bool nowActive) {
  std::vector<Node*> changed;
  // Collect first: creation steps may reshape the tree.
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // A descendant switched off by itself stays inactive whatever happens above it, so its whole
    // subtree is left out. The root is exempt because it is the node being changed.
    if (n != root && !n->activeSelf_) continue;
    changed.push_back(n);
    for (Node* c : n->children_) stack.push_back(c);
  }
  for (Node* n : changed) {
    if (n->dying_) continue;
    for (size_t i = 0; i < n->components_.size(); ++i) {
      Component* c = n->components_[i].get();
      c->OnActivityChanged();
      auto* b = dynamic_cast<Behaviour*>(c);
      if (!b) continue;
      if (nowActive) {
        // RunCreates sends these steps when loading ends.
        if (loading_) continue;
        SendCreate(b);
        if (!n->dying_ && b->enabled() && n->activeInHierarchy()) SendEnable(b);
      } else {
        SendDisable(b);
        // Deactivating a node ends its routines for good; activating it again does not bring them
        // back.
        StopRoutinesOf(b);
      }
    }
  }
}

// Disabling a single component sends OnDisable but leaves its routines and delayed calls running,
// unlike deactivating the node.
void Engine::OnComponentEnabledChanged(Component* c) {
  c->OnActivityChanged();
  auto* b = dynamic_cast<Behaviour*>(c);
  if (!b || !c->node()->activeInHierarchy() || loading_) return;
  if (c->enabled()) {
    SendCreate(b);
    SendEnable(b);
  } else {
    SendDisable(b);
  }
}

// Copies a template or a live node into live scene nodes, listing parents before their children in
// `created`. Copy sets loading_ around this, so AddComponent triggers no creation step on a
// half-built tree.
Node* Engine::CloneTree(const Node* src, std::vector<Node*>& created) {
  Node* n = NewNode(src->name_, false);
  created.push_back(n);
  n->tag_ = src->tag_;
  n->activeSelf_ = src->activeSelf_;
  n->localPos_ = src->localPos_;
  n->localRot_ = src->localRot_;
  n->localScale_ = src->localScale_;
  for (auto& c : src->components_) n->AddComponent(c->CloneComponent());
  for (Node* child : src->children_) {
    Node* cc = CloneTree(child, created);
    cc->SetParent(n, false);
  }
  return n;
}

Node* Engine::Instantiate(const Node* source, Node* parent) {
  return Copy(source, parent, nullptr, 0);
}

Node* Engine::Instantiate(const Node* source, Vec3 pos, float rot, Node* parent) {
  return Copy(source, parent, &pos, rot);
}

Node* Engine::Copy(const Node* source, Node* parent, const Vec3* worldPos, float worldRot) {
  if (!source) {
    Log::Error("Instantiate: no template given");
    return nullptr;
  }
  // The whole tree is copied before any of it is created, so creation steps see it complete.
  bool wasLoading = loading_;
  // The old value is restored below. Inside a scene builder it was already true, so the copies
  // wait in loadingNodes_ for BuildScene; elsewhere they are created before Copy returns.
  loading_ = true;
  std::vector<Node*> created;
  Node* copy = CloneTree(source, created);
  if (parent) copy->SetParent(parent, false);
  // Placed after parenting, because the position is given in world space and must hold under the
  // new parent.
  if (worldPos) {
    copy->SetPosition(*worldPos);
    copy->SetRotation(worldRot);
  }
  loading_ = wasLoading;
  if (!loading_) RunCreates(created);
  return copy;
}

// Only queues the node, which stays alive until ProcessDestroys. At time 10 a delay of 2 is due at
// 12 and happens at the end of the first frame whose time reaches that. Queuing a node twice does
// no harm: the queues hold Refs, which turn null after the first kill.
void Engine::Destroy(Node* node, double delay) {
  if (!node || node->dying_) return;
  if (node->isTemplate()) {
    Log::Warn("refusing to destroy a template: " + node->name());
    return;
  }
  if (delay <= 0)
    destroyAtEnd_.push_back(node);
  else
    destroyLater_.push_back({node, time_.time + delay});
}

// Callbacks run and handles turn null right away, but the memory stays until the next
// FreeDeadNodes.
void Engine::DestroyImmediate(Node* node) {
  if (!node || node->dying_ || node->isTemplate()) return;
  KillNode(node);
}

// Works in phases: collect the subtree, send OnDisable and OnDestroy while the nodes are still
// linked and alive, unlink the root, then detach and mark everything dead. Callbacks can therefore
// still reach parents, children and sibling components.
void Engine::KillNode(Node* root) {
  std::vector<Node*> all;
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->dying_) continue;
    all.push_back(n);
    for (Node* c : n->children_) stack.push_back(c);
  }
  for (Node* n : all) {
    for (size_t i = 0; i < n->components_.size(); ++i)
      if (auto* b = dynamic_cast<Behaviour*>(n->components_[i].get())) {
        SendDisable(b);
        // A behaviour that never received OnCreate gets no OnDestroy either.
        if (b->created_) b->OnDestroy();
      }
  }
  // Only the root is unlinked; the descendants stay linked to each other inside the dead subtree.
  if (Node* p = root->parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), root), sib.end());
    root->parent_ = nullptr;
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), root), roots_.end());
  }
  for (Node* n : all) {
    n->dying_ = true;
    tweens_->Cancel(n);
    for (auto& c : n->components_) {
      if (c->attached_) {
        c->attached_ = false;
        c->OnDetach();
      }
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        StopRoutinesOf(b);
        CancelInvokes(b, {}, true);
      }
      c->MarkDead();
    }
    // From here every Ref to the node reads null, although the object itself is not freed yet.
    n->MarkDead();
    deaths_ = true;
  }
}

void Engine::KeepAcrossLoads(Node* node) {
  if (!node) return;
  // UnloadScene looks at keep_ on roots only, so a kept node has to be one.
  if (node->parent_) node->SetParent(nullptr, true);
  node->keep_ = true;
}

// Returns the first match in creation order, inactive nodes included.
Node* Engine::FindByName(std::string_view name) const {
  for (auto& n : nodes_)
    if (!n->dying_ && n->name_ == name) return n.get();
  return nullptr;
}

size_t Engine::LiveNodeCount() const {
  size_t n = 0;
  for (auto& node : nodes_)
    if (!node->dying_) ++n;
  return n;
}

// --- scenes ---

void Engine::RegisterScene(std::string name, SceneBuilder build) {
  // A scene's index is its place in registration order; with equal names SceneIndex finds the
  // earliest.
  scenes_.push_back({std::move(name), std::move(build)});
}

int Engine::SceneIndex(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Engine::LoadScene(int index) {
  if (index < 0 || index >= static_cast<int>(scenes_.size())) {
    Log::Error("no scene with index " + std::to_string(index));
    return;
  }
  // Only recorded here; Frame acts on it. The last valid request in a frame wins, and an invalid
  // one leaves an earlier request standing.
  pendingScene_ = index;
}

void Engine::LoadScene(std::string_view name) {
  int i = SceneIndex(name);
  if (i < 0) {
    Log::Error("no scene named " + std::string(name));
    return;
  }
  LoadScene(i);
}

// The old nodes are freed before this returns, so it must not be called from a callback of a node
// that is being unloaded.
void Engine::LoadSceneNow(int index) {
  if (index < 0 || index >= static_cast<int>(scenes_.size())) {
    Log::Error("no scene with index " + std::to_string(index));
    return;
  }
  UnloadScene();
  BuildScene(index);
}

std::string Engine::activeSceneName() const {
  return activeScene_ >= 0 ? scenes_[activeScene_].name : std::string();
}

int Engine::AddSceneLoadedListener(SceneLoadedFn fn) {
  int token = nextListener_++;
  sceneLoaded_.emplace_back(token, std::move(fn));
  return token;
}

void Engine::RemoveSceneLoadedListener(int token) {
  std::erase_if(sceneLoaded_, [token](auto& p) { return p.first == token; });
}

void Engine::UnloadScene() {
  // Systems are told first, while the scene's nodes are still alive.
  for (EngineSystem* s : systems_) s->SceneUnloading();
  // Collected beforehand because KillNode removes entries from roots_.
  std::vector<Node*> doomed;
  for (Node* r : roots_)
    if (!r->keep_) doomed.push_back(r);
  for (Node* r : doomed) KillNode(r);
  destroyAtEnd_.clear();
  FreeDeadNodes();
}

void Engine::BuildScene(int index) {
  activeScene_ = index;
  loading_ = true;
  // Copy outside a scene build also adds to this list through NewNode, so leftovers are dropped
  // before building.
  loadingNodes_.clear();
  scenes_[index].build(*this);
  loading_ = false;
  std::vector<Node*> built;
  // Creation steps may call Instantiate, which appends to loadingNodes_; the swap keeps RunCreates
  // from walking a list that grows under it.
  built.swap(loadingNodes_);
  RunCreates(built);
  // Iterates a copy so that listeners may add or remove listeners. One removed during this loop
  // still gets the current call.
  auto listeners = sceneLoaded_;
  for (auto& [token, fn] : listeners) fn(index, scenes_[index].name);
}

// --- frame ---

void Engine::AddSystem(EngineSystem* s) { systems_.push_back(s); }
void Engine::RemoveSystem(EngineSystem* s) { std::erase(systems_, s); }

// Searches in creation order on each call and returns the first active, enabled camera flagged
// isMain, or null.
Camera* Engine::mainCamera() const {
  for (auto& n : nodes_)
    if (!n->dying_ && n->activeInHierarchy())
      for (auto& c : n->components_)
        if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->isMain && cam->enabled())
          return cam;
  return nullptr;
}

// OnStart can enable further behaviours, which land in the emptied queue and are handled by the
// next pass. After 16 passes the rest waits for the next frame, so a chain that keeps spawning
// cannot hang this one.
void Engine::RunStarts() {
  for (int pass = 0; pass < 16 && !pendingStart_.empty(); ++pass) {
    std::vector<Behaviour*> batch;
    batch.swap(pendingStart_);
    for (Behaviour* b : batch) {
      // An inactive behaviour drops out of the queue here; SendEnable queues it again when it is
      // next enabled.
      if (!b->alive() || b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      b->OnStart();
    }
  }
}

void Engine::Frame(double dtSeconds) {
  MakeCurrent();
  // A stall of 0.5 s counts as 0.1 s under the default maximum.
  float dt = static_cast<float>(std::min(dtSeconds, static_cast<double>(time_.maximumDeltaTime)));
  if (dt < 0) dt = 0;
  time_.deltaTime = dt;
  time_.time += dt;
  time_.realTime += dt;
  ++time_.frameCount;

  RunStarts();

  fixedAccumulator_ += dt;
  const double step = time_.fixedDeltaTime;
  int steps = 0;
  // A frame of 0.04 s at 1/60 s per step runs two steps and carries about 0.0067 s over. The small
  // tolerance absorbs rounding in the accumulator.
  while (fixedAccumulator_ + 1e-9 >= step && steps < 8) {
    for (EngineSystem* s : systems_) s->FixedStep(time_.fixedDeltaTime);
    fixedAccumulator_ -= step;
    ++steps;
  }
  // At the cap the backlog is thrown away, so slow steps cannot pile up more work for later
  // frames. With a step of 0.01 and a frame of 0.1, eight steps run and the remaining 0.02 s is
  // dropped.
  if (steps == 8) fixedAccumulator_ = 0;

  for (EngineSystem* s : systems_) s->EarlyFrame();
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    // Behaviours enabled during this loop have not started, so their first OnFrame comes after
    // RunStarts in the next frame.
    if (b->alive() && b->started_ && b->isActiveAndEnabled()) b->OnFrame();
  }
  RunRoutines();
  RunInvokes();
  tweens_->Update(dt);
  for (EngineSystem* s : systems_) s->LateFrame();

  ProcessDestroys();
  if (pendingScene_ >= 0) {
    int index = pendingScene_;
    // Cleared before building, so a LoadScene made by a creation step or listener survives for the
    // next frame.
    pendingScene_ = -1;
    UnloadScene();
    BuildScene(index);
  }
  FreeDeadNodes();
  prefs_->EndFrame(time_.realTime);
  input_.EndFrame();
}

void Engine::ProcessDestroys() {
  std::vector<Ref<Node>> now;
  // OnDestroy may call Destroy; those requests go into the emptied queue and wait for the next
  // frame end.
  now.swap(destroyAtEnd_);
  for (auto it = destroyLater_.begin(); it != destroyLater_.end();) {
    if (!it->node) {
      it = destroyLater_.erase(it);
    } else if (it->due <= time_.time) {
      now.push_back(it->node);
      it = destroyLater_.erase(it);
    } else {
      ++it;
    }
  }
  // Killing a parent also kills its children, so a later entry may already be null.
  for (auto& r : now)
    if (Node* n = r.get()) KillNode(n);
}

// Erasing shifts entries, so this must run outside any loop over routines_, invokes_ or
// behaviours_. Stopped routines and cancelled calls are merely marked elsewhere and leave their
// lists here.
void Engine::FreeDeadNodes() {
  std::erase_if(routines_, [](const RoutineSlot& s) { return !s.handle; });
  std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });
  // The object lists are long; sweep them only in frames in which something died.
  if (!deaths_) return;
  deaths_ = false;
  std::erase_if(behaviours_, [](Behaviour* b) { return !b->alive(); });
  std::erase_if(pendingStart_, [](Behaviour* b) { return !b->alive(); });
  // Free the nodes last: everything above only looked at life tokens.
  std::erase_if(nodes_, [](const std::unique_ptr<Node>& n) { return n->dying_; });
}

void Engine::SetPaused(bool paused) {
  // Repeating the same state sends no callback and no extra save.
  if (paused_ == paused) return;
  paused_ = paused;
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (b->alive() && b->created_ && b->isActiveAndEnabled()) b->OnAppPause(paused);
  }
  if (paused) prefs_->Save();
}

void Engine::Shutdown() { prefs_->Save(); }

// --- routines ---

RoutineHandle Engine::StartRoutine(Behaviour* owner, Routine routine) {
  // Release hands over the coroutine, so every path from here must store or destroy it.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!owner || !owner->alive() || !owner->node() || !owner->node()->activeInHierarchy()) {
    h.destroy();
    return {};
  }
  unsigned long long id = nextRoutineId_++;
  routines_.push_back({h, owner, owner->lifeToken(), id});
  // Makes RunRoutines pass over it for the rest of this frame.
  routines_.back().startFrame = time_.frameCount;
  // Run to the first wait now; the slot may move while it runs, so find it again by id.
  RoutineSlot& slot = routines_.back();
  // A coroutine must not be destroyed while it executes. With this flag set, a stop request from
  // inside the body only marks the slot, and the code after resume does the destroying.
  slot.running = true;
  h.resume();
  for (auto& s : routines_)
    if (s.id == id) {
      s.running = false;
      // A routine that finished or was stopped before its first wait returns an empty handle.
      if (h.done() || s.stopped) {
        h.destroy();
        s.handle = nullptr;
        return {};
      }
      break;
    }
  return {id};
}

// An empty, finished or unknown handle has no effect. The slot stays in the vector with a null
// handle, which keeps the indices used by RunRoutines valid.
void Engine::StopRoutine(RoutineHandle handle) {
  if (!handle) return;
  for (auto& s : routines_)
    if (s.id == handle.id && s.handle) {
      s.stopped = true;
      if (!s.running) {
        s.handle.destroy();
        s.handle = nullptr;
      }
    }
}

void Engine::StopRoutinesOf(const Behaviour* owner) {
  for (auto& s : routines_)
    if (s.owner == owner && s.handle) {
      s.stopped = true;
      if (!s.running) {
        s.handle.destroy();
        s.handle = nullptr;
      }
    }
}

size_t Engine::RunningRoutineCount() const {
  size_t n = 0;
  for (auto& s : routines_)
    if (s.handle && !s.stopped) ++n;
  return n;
}

void Engine::RunRoutines() {
  // Routines added during the loop lie beyond this count and are not visited.
  size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    if (!routines_[i].handle || routines_[i].stopped) continue;
    // One step per frame: a routine started earlier in this frame already had its step.
    if (routines_[i].startFrame == time_.frameCount) continue;
    // Copied out because the vector may reallocate during resume.
    Routine::Handle h = routines_[i].handle;
    unsigned long long id = routines_[i].id;
    Behaviour* owner = routines_[i].owner;
    // The life token is tested first; `owner` may only be dereferenced while it says alive.
    if (!routines_[i].ownerLife->alive || !owner->node()->activeInHierarchy()) {
      h.destroy();
      routines_[i].handle = nullptr;
      continue;
    }
    // Stays valid when routines_ moves, since it lives in the coroutine's promise.
    WaitState& w = h.promise().wait;
    bool ready = true;
    switch (w.kind) {
      case WaitState::Kind::Seconds:
        ready = time_.time + 1e-9 >= w.wakeTime;
        break;
      case WaitState::Kind::Until:
        ready = !w.until || w.until();
        break;
      default:
        break;
    }
    // The condition itself may have stopped this routine.
    if (!ready || !routines_[i].handle || routines_[i].stopped) continue;
    // Reset before resuming, so a suspension that sets no new wait continues in the next frame.
    w.kind = WaitState::Kind::None;
    w.until = nullptr;
    routines_[i].running = true;
    h.resume();
    // Resuming may have started routines and moved the vector.
    for (size_t j = i; j < routines_.size(); ++j)
      if (routines_[j].id == id) {
        routines_[j].running = false;
        if (h.done() || routines_[j].stopped) {
          h.destroy();
          routines_[j].handle = nullptr;
        }
        break;
      }
  }
}

// --- delayed calls ---

void Engine::AddInvoke(Behaviour* owner, std::string method, double delay, double repeat) {
  // Added at time 5 with delay 1 and repeat 0.5, the call is due at 6, 6.5, 7 and so on. A repeat
  // of 0 means a single call.
  invokes_.push_back({owner, owner->lifeToken(), std::move(method), time_.time + delay, repeat});
}

// Marks entries instead of erasing them, because RunInvokes may be walking the list.
void Engine::CancelInvokes(const Behaviour* owner, std::string_view method, bool all) {
  for (auto& e : invokes_)
    if (e.owner == owner && (all || e.method == method)) e.cancelled = true;
}

// An empty method name matches any pending call of the owner.
bool Engine::HasInvoke(const Behaviour* owner, std::string_view method) const {
  for (auto& e : invokes_)
    if (!e.cancelled && e.owner == owner && (method.empty() || e.method == method)) return true;
  return false;
}

void Engine::RunInvokes() {
  size_t count = invokes_.size();
  for (size_t i = 0; i < count; ++i) {
    InvokeEntry& e = invokes_[i];
    if (e.cancelled) continue;
    if (!e.ownerLife->alive) {
      e.cancelled = true;
      continue;
    }
    if (time_.time + 1e-9 < e.due || !e.owner->node()->activeInHierarchy()) continue;
    Behaviour* owner = e.owner;
    std::string method = e.method;
    // Rescheduled before the call, so the method can cancel its own repetition. The next time is
    // based on the previous due time, which avoids drift; an entry that has fallen behind catches
    // up by one call per frame.
    if (e.repeat > 0)
      e.due += std::max(e.repeat, 1e-4);
    else
      e.cancelled = true;
    // The call may add invokes and move the vector: do not touch `e` after it.
    if (!owner->CallMethod(method))
      Log::Warn("no method named " + method + " on " + owner->node()->name());
  }
}

// Reaches created behaviours even when they are disabled. A callback may destroy either node, so
// both are checked again before each component.
void Engine::DeliverCollision(Node* self, Node* other) {
  if (!self || self->dying_ || !self->activeInHierarchy()) return;
  Ref<Node> guard(other);
  for (size_t i = 0; i < self->components_.size(); ++i) {
    if (self->dying_ || !guard) return;
    if (auto* b = dynamic_cast<Behaviour*>(self->components_[i].get()); b && b->created_)
      b->OnCollisionBegin(*other);
  }
}

// Follows the same rules as DeliverCollision, but calls OnTriggerEnter.
void Engine::DeliverTrigger(Node* self, Node* other) {
  if (!self || self->dying_ || !self->activeInHierarchy()) return;
  Ref<Node> guard(other);
  for (size_t i = 0; i < self->components_.size(); ++i) {
    if (self->dying_ || !guard) return;
    if (auto* b = dynamic_cast<Behaviour*>(self->components_[i].get()); b && b->created_)
      b->OnTriggerEnter(*other);
  }
}

}  // namespace eng
