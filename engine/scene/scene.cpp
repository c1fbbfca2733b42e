/*
 * Carries components through their life: attached, woken, enabled, started, stepped each frame and
 * destroyed, with scheduled calls and routines served along the way. Flags on each component
 * record how far it has come, so a reaction is not repeated when code re-enters. Reactions may
 * create, cancel or destroy things while a list is being walked, so the code marks entries, walks
 * by index or takes a batch, and removes dead entries later. Queues hold Refs, which read as null
 * once their target is freed. RunFrame drives it all and fixes the order in which these parts see
 * each other's changes.
 */
#include "engine/scene/scene.h"

#include <algorithm>
#include <cassert>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/object_path.h"

namespace engine {

namespace {
// Scheduled times are compared with a little slack so that a delay of 2.9 s at 60 frames a
// second lands on the frame it should despite rounding of the accumulated time.
constexpr double kTimeSlack = 1e-6;
// At most this many physics steps per frame; more would only make a slow frame slower.
constexpr int kMaxStepsPerFrame = 8;
}  // namespace

// One scheduled call. Cancelling only sets a flag, because RunDueInvokes may be using the entry;
// the entry is freed at the end of that pass.
struct Scene::Invocation {
  Ref<Component> target;
  // Kept as a pointer and compared by address, so the OpInfo must outlive the entry.
  const OpInfo* op;
  double due;
  double rate;  // < 0: runs once
  std::uint64_t seq;
  bool cancelled = false;
};

// The scene's side of a running coroutine. It owns the handle, which has to be destroyed
// explicitly before the entry is dropped.
struct Scene::RoutineEntry {
  RoutineId id;
  Routine::Handle handle;
  Ref<Component> owner;
  WaitKind wait = WaitKind::None;
  double resumeAt = 0;
  // First frameCount at which the routine may go on, checked for every kind of wait.
  std::int64_t resumeFrame = 0;
  std::function<bool()> condition;
  bool finished = false;
};

struct Scene::DelayedDestroy {
  Ref<GameObject> object;
  double due;
};

Scene::Scene() = default;
Scene::Scene(Services services) : services_(services) {}

Scene::~Scene() {
  // Tear down in hierarchy order with the usual reactions, then drop everything.
  for (auto& entry : routines_)
    if (entry->handle) entry->handle.destroy();
  // The coroutine frames go first, while the components they refer to still exist.
  routines_.clear();
  invokes_.clear();
  while (!roots_.empty()) DestroyNow(*roots_.back());
}

void Scene::SetTimeScale(float scale) {
  assert(scale >= 0 && "time scale cannot be negative");
  // Zero pauses game time: Update and LateUpdate still run, with a deltaTime of 0, but physics
  // steps stop and delays no longer advance.
  time_.timeScale = scale;
}

// ---------------------------------------------------------------- building and lifecycle

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& object = *owned;
  if (parent) {
    object.parent_ = parent;
    object.transform_.SetParentPointer(&parent->transform_);
    // Copied from the parent because OnComponentAttached reads it to decide whether a component
    // wakes now.
    object.activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  return object;
}

GameObject& Scene::Instantiate(const Template& tmpl, GameObject* parent) {
  // The load holds back Awake until the builder has added everything, so the first component can
  // already find the last one.
  BeginLoad();
  GameObject& root = CreateObject(tmpl.name, parent);
  if (tmpl.build) tmpl.build(root);
  EndLoad();
  return root;
}

GameObject& Scene::Instantiate(const Template& tmpl, Vec3 position, Quat rotation,
                               GameObject* parent) {
  BeginLoad();
  GameObject& root = CreateObject(tmpl.name, parent);
  if (tmpl.build) tmpl.build(root);
  // Placed before EndLoad, so that Awake and OnEnable see the final pose and not the builder's.
  root.GetTransform().SetPosition(position);
  root.GetTransform().SetRotation(rotation);
  EndLoad();
  return root;
}

void Scene::EndLoad() {
  assert(loadDepth_ > 0 && "EndLoad without BeginLoad");
  if (--loadDepth_ > 0) return;
  // Reactions may create more objects: walk by index, the queue can grow.
  for (std::size_t i = 0; i < awakeQueue_.size(); ++i) {
    Component* c = awakeQueue_[i].Get();
    // A component on an inactive object is passed over and leaves the queue without being woken
    // here.
    if (!c || c->destroying_ || !c->object_->ActiveInHierarchy()) continue;
    // If a reaction instantiates something, its nested EndLoad walks this same queue from the
    // start and clears it. awoken_ and enableNotified_ keep Awake and OnEnable from running twice,
    // and the outer loop then ends on an empty queue.
    AwakeComponent(*c);
    EnableComponent(*c);
  }
  awakeQueue_.clear();
}

void Scene::OnComponentAttached(Component& c) {
  for (int k = 0; k < kPhaseLists; ++k) {
    if (!(c.phases_ >> k & 1)) continue;
    // The remembered slot lets EntryOf find the entry without a search. The entry starts as not
    // live; EnableComponent turns it on.
    c.phaseSlots_[k] = std::uint32_t(phaseLists_[k].size());
    phaseLists_[k].push_back({&c, false});
  }
  if (loadDepth_ > 0) {
    awakeQueue_.emplace_back(&c);
    return;
  }
  if (c.object_->ActiveInHierarchy()) {
    AwakeComponent(c);
    EnableComponent(c);
  }
}

void Scene::AwakeComponent(Component& c) {
  if (c.awoken_ || loadDepth_ > 0) return;  // inside a load, EndLoad wakes it
  // Set before the call, so that a re-entrant wake during Awake does nothing.
  c.awoken_ = true;
  c.Awake();
}

void Scene::EnableComponent(Component& c) {
  if (!c.awoken_ || !c.enabled_ || c.enableNotified_ || c.destroying_) return;
  if (!c.object_->ActiveInHierarchy()) return;
  // Set before OnEnable runs, so a component that disables itself there still gets the matching
  // OnDisable.
  c.enableNotified_ = true;
  SetPhaseLive(c, true);
  c.OnEnable();
  QueueStart(c);
}

void Scene::DisableComponent(Component& c) {
  if (!c.enableNotified_) return;
  c.enableNotified_ = false;
  SetPhaseLive(c, false);
  c.OnDisable();
  // Disabling just the component leaves its routines running; they stop only when its object is
  // inactive.
  if (!c.object_->ActiveInHierarchy()) StopRoutinesOf(c);
}

Scene::PhaseEntry* Scene::EntryOf(Component& c, int k) {
  if (!(c.phases_ >> k & 1)) return nullptr;
  std::vector<PhaseEntry>& list = phaseLists_[k];
  const std::uint32_t slot = c.phaseSlots_[k];
  // The slot counts only if it still holds this component, since a forgotten one has left a null
  // entry. The pointer is good until the list grows or is compacted.
  return slot < list.size() && list[slot].component == &c ? &list[slot] : nullptr;
}

void Scene::SetPhaseLive(Component& c, bool live) {
  for (int k = 0; k < kPhaseLists; ++k)
    if (PhaseEntry* entry = EntryOf(c, k)) entry->live = live;
}

void Scene::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.emplace_back(&c);
}

void Scene::RunPendingStarts() {
  // A Start may create copies whose components need their own Start before their first frame.
  while (!startQueue_.empty()) {
    // Taking the batch out lets a Start queue others without disturbing this loop; they run in the
    // next turn of the outer loop.
    std::vector<Ref<Component>> batch = std::move(startQueue_);
    startQueue_.clear();
    for (auto& ref : batch) {
      Component* c = ref.Get();
      if (!c) continue;
      // Cleared before the checks below, so a component skipped as disabled can be queued again by
      // EnableComponent.
      c->startQueued_ = false;
      if (c->started_ || c->destroying_) continue;
      if (!c->IsActiveAndEnabled()) continue;  // queued again when it is enabled
      c->started_ = true;
      c->Start();
    }
  }
}

// ---------------------------------------------------------------- scheduled calls

void Scene::ScheduleInvoke(Component& c, const OpInfo& op, double delay, double rate) {
  auto inv = std::make_unique<Invocation>();
  inv->target = Ref<Component>(&c);
  inv->op = &op;
  // A negative delay counts as zero. A call scheduled with no delay during Update is due in the
  // same frame, as RunDueInvokes comes later.
  inv->due = time_.time + std::max(0.0, delay);
  inv->rate = rate;
  inv->seq = invokeSeq_++;
  invokes_.push_back(std::move(inv));
}

void Scene::CancelInvokes(const Component& c, const OpInfo* op) {
  for (auto& inv : invokes_)
    if (inv->target.Get() == &c && (!op || inv->op == op)) inv->cancelled = true;
}

bool Scene::HasInvoke(const Component& c, const OpInfo& op) const {
  // A one-shot call is marked cancelled before it runs, so it does not find itself here and can
  // schedule itself anew.
  for (const auto& inv : invokes_)
    if (!inv->cancelled && inv->target.Get() == &c && inv->op == &op) return true;
  return false;
}

// ---------------------------------------------------------------- changes of watched transforms

void Scene::NoteChanged(GameObject& object) {
  // A slot of 0 or more means the object is already listed, which keeps each one in the list once.
  if (object.changedSlot_ >= 0) return;
  object.changedSlot_ = int(changed_.size());
  changed_.push_back(&object);
}

void Scene::ForgetChanged(GameObject& object) {
  // Nulled and not erased, so the slots of the other objects stay right. The object must be in the
  // list: a slot of -1 is no valid index.
  changed_[std::size_t(object.changedSlot_)] = nullptr;
  object.changedSlot_ = -1;
}

void Scene::TakeChangedObjects(std::vector<GameObject*>& out) {
  out.clear();
  out.swap(changed_);
  // With the slots reset, the next change of these objects is recorded in the new list.
  for (GameObject* object : out)
    if (object) object->changedSlot_ = -1;
}

std::size_t Scene::PendingInvokeCount() const {
  return std::count_if(invokes_.begin(), invokes_.end(),
                       [](const auto& inv) { return !inv->cancelled && inv->target; });
}

void Scene::RunDueInvokes() {
  // Earliest due first, then in the order they were scheduled. A call may schedule or cancel
  // others; cancelled ones are skipped even when they were due in this same frame.
  const double now = time_.time + kTimeSlack;
  // Each turn searches afresh because a call may add or cancel entries. The bound ends the pass
  // even if calls keep scheduling others that are due at once.
  for (int guard = 0; guard < 100000; ++guard) {
    Invocation* next = nullptr;
    for (auto& inv : invokes_) {
      if (inv->cancelled || inv->due > now) continue;
      if (!next || inv->due < next->due || (inv->due == next->due && inv->seq < next->seq))
        next = inv.get();
    }
    if (!next) break;
    Component* target = next->target.Get();
    if (!target || target->destroying_) {
      next->cancelled = true;
      continue;
    }
    if (next->rate > 0) {
      // Moves on from the due time, not from now, so no call is lost in a long frame: due at 1.0
      // with a rate of 0.5 and time at 2.1, it runs for 1.0, 1.5 and 2.0, and is next due at 2.5.
      next->due += next->rate;
    } else {
      // Both this and the new due time are set before the call, so the operation can cancel or
      // reschedule itself and have that stand.
      next->cancelled = true;
    }
    std::string error;
    if (!next->op->invoke(*target, {}, nullptr, &error))
      log::Error("scene: scheduled " + next->op->name + " failed: " + error);
  }
  std::erase_if(invokes_, [](const auto& inv) { return inv->cancelled || !inv->target; });
}

// ---------------------------------------------------------------- routines

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
  // Real ids start at 1, so 0 stands for no routine.
  if (!routine.Valid()) return 0;
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = nextRoutineId_++;
  entry->handle = routine.Release();
  entry->owner = Ref<Component>(&owner);
  // Entries are held by pointer, so this reference survives if the routine starts others and the
  // vector grows.
  RoutineEntry& e = *entry;
  routines_.push_back(std::move(entry));
  Resume(e);  // runs up to its first wait now
  return e.id;
}

void Scene::Resume(RoutineEntry& entry) {
  if (entry.finished) return;
  entry.wait = WaitKind::None;
  entry.handle.resume();
  // Only marked here; RunRoutines destroys the coroutine after its loop. A routine stopped from
  // within its own body runs on to its next wait and is then not resumed.
  if (entry.handle.done()) {
    entry.finished = true;
    return;
  }
  ArmWait(entry);
}

void Scene::ArmWait(RoutineEntry& entry) {
  RoutineWait& wait = entry.handle.promise().wait;
  // A suspension on something other than the engine's waits leaves the kind at None and is treated
  // as a wait for the next frame.
  entry.wait = wait.kind == WaitKind::None ? WaitKind::NextFrame : wait.kind;
  // During a frame, "next frame" is frameCount + 1; between frames the coming frame counts.
  const std::int64_t nextFrame = time_.frameCount + 1;
  switch (entry.wait) {
    case WaitKind::EndOfFrame:
      // In frame 10 a wait for the end of the frame is met in frame 10; set between frames, it is
      // met at the end of frame 11.
      entry.resumeFrame = inFrame_ ? time_.frameCount : nextFrame;
      break;
    case WaitKind::Seconds:
      entry.resumeAt = time_.time + wait.seconds;
      // Even a wait of zero seconds lasts until the next frame, so a loop around it cannot spin
      // within one pass.
      entry.resumeFrame = nextFrame;
      break;
    case WaitKind::Until:
      entry.condition = std::move(wait.condition);
      entry.resumeFrame = nextFrame;
      break;
    default:
      entry.resumeFrame = nextFrame;
      break;
  }
  // Cleared so the next suspension cannot pick up this wait again.
  wait = RoutineWait{};
}

void Scene::StopRoutine(const Component& owner, RoutineId id) {
  // An id held by another owner is ignored. The coroutine's locals live on until RunRoutines drops
  // the entry.
  for (auto& e : routines_)
    if (e->id == id && e->owner.Get() == &owner) e->finished = true;
}

void Scene::StopRoutinesOf(const Component& owner) {
  for (auto& e : routines_)
    if (e->owner.Get() == &owner) e->finished = true;
}

std::size_t Scene::RoutineCount() const {
  return std::count_if(routines_.begin(), routines_.end(),
                       [](const auto& e) { return !e->finished; });
}

void Scene::RunRoutines(bool endOfFrame) {
  const std::size_t count = routines_.size();  // routines started now wait for a later pass
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& e = *routines_[i];
    if (e.finished) continue;
    Component* owner = e.owner.Get();
    // A disabled component on an active object keeps its routines, in line with DisableComponent.
    if (!owner || owner->destroying_ || !owner->object_->ActiveInHierarchy()) {
      e.finished = true;
      continue;
    }
    // Each routine belongs to just one of the frame's two passes, chosen by the kind of its wait.
    if ((e.wait == WaitKind::EndOfFrame) != endOfFrame) continue;
    if (time_.frameCount < e.resumeFrame) continue;
    if (e.wait == WaitKind::Seconds && time_.time + kTimeSlack < e.resumeAt) continue;
    // Tested last, so the condition is not polled before its first allowed frame.
    if (e.wait == WaitKind::Until && e.condition && !e.condition()) continue;
    Resume(e);
  }
  // Destroying the handle runs the destructors of the coroutine's locals, so it waits until the
  // loop has resumed everything it will.
  std::erase_if(routines_, [](const auto& e) {
    if (!e->finished) return false;
    if (e->handle) e->handle.destroy();
    return true;
  });
}

// ---------------------------------------------------------------- frame

void Scene::RunPhase(int k, void (Component::*reaction)()) {
  // Holds off CompactPhases, which would shift entries under the index; a component destroyed
  // meanwhile leaves a null entry.
  ++passDepth_;
  std::vector<PhaseEntry>& list = phaseLists_[k];
  const std::size_t count = list.size();  // added during the pass: next frame
  for (std::size_t i = 0; i < count; ++i) {
    // Read by index each time, because a reaction that adds components can reallocate the list.
    if (!list[i].live) continue;
    Component* c = list[i].component;
    // `live` says nothing about Start: a component enabled during this pass is skipped until its
    // Start has run.
    if (!c || !c->started_ || !c->enabled_ || c->destroying_ || !c->object_->ActiveInHierarchy())
      continue;
    (c->*reaction)();
  }
  --passDepth_;
}

void Scene::RunFrame(float frameSeconds) {
  assert(frameSeconds >= 0);
  inFrame_ = true;
  ++time_.frameCount;
  if (services_.input) services_.input->BeginFrame();
  time_.unscaledDeltaTime = frameSeconds;
  time_.unscaledTime += frameSeconds;
  time_.deltaTime = frameSeconds * time_.timeScale;
  time_.time += time_.deltaTime;

  RunPendingStarts();

  fixedAccumulator_ += time_.deltaTime;
  // The same test as the loop's, made ahead of it so that the hook runs once and only in a frame
  // that steps.
  const bool stepping =
      time_.timeScale > 0 && fixedAccumulator_ + kTimeSlack >= time_.fixedDeltaTime;
  if (stepping && beforeSteps_) beforeSteps_();
  int steps = 0;
  while (fixedAccumulator_ + kTimeSlack >= time_.fixedDeltaTime && time_.timeScale > 0) {
    fixedAccumulator_ -= time_.fixedDeltaTime;
    // The ninth step is not run and the backlog is dropped. With a fixed step of 0.02, a frame of
    // 1 s simulates 0.16 s and forgets the rest, so the debt does not carry into later frames.
    if (++steps > kMaxStepsPerFrame) {
      fixedAccumulator_ = 0;
      break;
    }
    time_.inFixedStep = true;
    const float frameDelta = time_.deltaTime;
    // FixedUpdate reads the step length as deltaTime; the frame's own value is put back after the
    // physics hook.
    time_.deltaTime = time_.fixedDeltaTime;
    time_.fixedTime += time_.fixedDeltaTime;
    RunPhase(kFixedUpdateList, &Component::FixedUpdate);
    if (physicsStep_) physicsStep_(time_.fixedDeltaTime);
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
    // Components created in this step get their Start before the next step's FixedUpdate.
    RunPendingStarts();
  }
  // With a fixed step of 0.02 and a frame of 0.05 from an empty accumulator, two steps run, 0.01
  // is left and the fraction is 0.5. The slack can leave the accumulator just below zero, hence
  // the clamp.
  if (afterSteps_)
    afterSteps_(time_.fixedDeltaTime > 0
                    ? std::clamp(float(fixedAccumulator_ / time_.fixedDeltaTime), 0.0f, 1.0f)
                    : 1.0f);

  RunPhase(kUpdateList, &Component::Update);
  RunDueInvokes();
  RunRoutines(false);
  // Whatever Update, the scheduled calls or the routines created is started in time for
  // LateUpdate.
  RunPendingStarts();
  RunPhase(kLateUpdateList, &Component::LateUpdate);
  if (draw_) draw_();
  RunRoutines(true);
  FlushDestroys();
  inFrame_ = false;
}

// ---------------------------------------------------------------- destroying

void Scene::Destroy(GameObject& object, double delay) {
  if (delay > 0) {
    delayedDestroys_.push_back({Ref<GameObject>(&object), time_.time + delay});
    return;
  }
  // Only queued: until the flush the object is not marked as being destroyed, so it still updates,
  // draws and is found. Queuing it twice is harmless, as the second Ref reads null by then.
  destroyQueue_.emplace_back(&object);
}

void Scene::Destroy(Component& component) { componentDestroyQueue_.emplace_back(&component); }

void Scene::DestroyImmediate(GameObject& object) { DestroyNow(object); }

void Scene::FlushDestroys() {
  for (auto& d : delayedDestroys_)
    if (d.object && d.due <= time_.time + kTimeSlack) destroyQueue_.push_back(d.object);
  std::erase_if(delayedDestroys_,
                [&](const DelayedDestroy& d) { return !d.object || d.due <= time_.time + kTimeSlack; });
  // Destroy reactions may destroy more: loop until both queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Taken as a batch, since OnDestroy may queue more while this one is walked.
    auto components = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& ref : components)
      if (Component* c = ref.Get()) DestroyComponentNow(*c);
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : objects)
      if (GameObject* o = ref.Get()) DestroyNow(*o);
  }
  // DestroyComponentNow leaves its null entries in place, so they are squeezed out here.
  CompactPhases();
}

void Scene::RunDestroyReactions(GameObject& object) {
  // Marked before any reaction runs, so searches made from OnDisable or OnDestroy already skip
  // this object.
  object.destroying_ = true;
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroying_) continue;
    if (c.enableNotified_) {
      c.enableNotified_ = false;
      c.OnDisable();
    }
    c.destroying_ = true;
    // A component that never woke gets no OnDestroy, which keeps the two paired.
    if (c.awoken_) c.OnDestroy();
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i)
    RunDestroyReactions(*object.children_[i]);
}

// Cuts the scene's ties to a component about to be freed. Its phase entries are nulled in place,
// which keeps the other components' slots and any running pass valid.
void Scene::ForgetComponent(Component& c) {
  c.destroying_ = true;
  StopRoutinesOf(c);
  CancelInvokes(c, nullptr);
  for (int k = 0; k < kPhaseLists; ++k) {
    if (PhaseEntry* entry = EntryOf(c, k)) {
      *entry = {nullptr, false};
      phasesDirty_ = true;
    }
  }
}

void Scene::DestroyNow(GameObject& object) {
  // Reactions for the whole subtree finish before anything is freed, so an OnDestroy can still
  // reach its children and neighbours.
  if (!object.destroying_) RunDestroyReactions(object);
  // Forget every component of the subtree, then unlink and free it.
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components_) ForgetComponent(*c);
    for (auto& child : o->children_) stack.push_back(child.get());
  }
  auto& list = object.parent_ ? object.parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  ENGINE_CHECK(it != list.end(), "a destroyed object is missing from its parent's children");
  // Taken out of the list first, so the object is already unlinked from the tree when its
  // destructor runs.
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  owned.reset();
  if (passDepth_ == 0) CompactPhases();
}

void Scene::DestroyComponentNow(Component& c) {
  if (!c.destroying_) {
    if (c.enableNotified_) {
      c.enableNotified_ = false;
      c.OnDisable();
    }
    c.destroying_ = true;
    if (c.awoken_) c.OnDestroy();
  }
  ForgetComponent(c);
  auto& list = c.object_->components_;
  // This frees the component; `c` must not be used after it.
  std::erase_if(list, [&](const auto& p) { return p.get() == &c; });
}

void Scene::CompactPhases() {
  if (!phasesDirty_ || passDepth_ > 0) return;
  for (int k = 0; k < kPhaseLists; ++k) {
    std::vector<PhaseEntry>& list = phaseLists_[k];
    std::size_t kept = 0;
    for (const PhaseEntry& entry : list) {
      if (!entry.component) continue;
      // The slot has to follow the move or EntryOf would miss the component: in [A, null, B], B
      // goes from slot 2 to 1 and the list shrinks to two.
      entry.component->phaseSlots_[k] = std::uint32_t(kept);
      list[kept++] = entry;
    }
    list.resize(kept);
  }
  phasesDirty_ = false;
}

// ---------------------------------------------------------------- finding

void Scene::Walk(const std::function<void(GameObject&)>& visit) const {
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    visit(o);
    // Walking by index lets the visitor add children, which are then visited too. The object is
    // read again after the visit, so the visitor must not destroy it at once.
    for (std::size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  for (std::size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
}

GameObject* Scene::Find(std::string_view path) const {
  const GameObject* current = nullptr;
  object_path::Part part;
  std::size_t pos = 0;
  // ReadPart leaves pos at size + 1 after the last part, which ends the loop. A path ending in "/"
  // stops at size, so one more part with an empty name is looked up.
  while (pos <= path.size()) {
    if (!object_path::ReadPart(path, &pos, &part)) return nullptr;
    const GameObject* found = nullptr;
    // For "World/Car[1]" the second part gives skip = 1: the first living Car under World uses it
    // up and the second is taken. Inactive objects count as well.
    std::size_t skip = part.index;
    for (const auto& o : current ? current->children_ : roots_) {
      if (o->name_ != part.name || o->destroying_) continue;
      if (skip == 0) {
        found = o.get();
        break;
      }
      --skip;
    }
    if (!found) return nullptr;
    current = found;
  }
  return const_cast<GameObject*>(current);
}

GameObject* Scene::FindByName(std::string_view name, bool includeInactive) const {
  GameObject* result = nullptr;
  Walk([&](GameObject& o) {
    // Walk cannot be stopped early, so the test on `result` keeps the first match while the rest
    // of the tree is still visited.
    if (!result && o.name_ == name && !o.destroying_ && (includeInactive || o.activeInHierarchy_))
      result = &o;
  });
  return result;
}

std::vector<GameObject*> Scene::FindAllByName(std::string_view name) const {
  std::vector<GameObject*> out;
  Walk([&](GameObject& o) {
    if (o.name_ == name && !o.destroying_) out.push_back(&o);
  });
  return out;
}

std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  Walk([&](GameObject& o) {
    if (o.tag_ == tag && !o.destroying_) out.push_back(&o);
  });
  return out;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  GameObject* result = nullptr;
  Walk([&](GameObject& o) {
    if (!result && o.tag_ == tag && !o.destroying_ && o.activeInHierarchy_) result = &o;
  });
  return result;
}

}  // namespace engine
