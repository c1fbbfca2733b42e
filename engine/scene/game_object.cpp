/*
 * Keeps a scene object's place in the hierarchy, its showing state and its components consistent
 * with the scene. Each object is owned by its parent's child list, or by the scene's root list
 * when it has no parent. SetActive and SetParent both end in RefreshActive, which carries a change
 * of showing down the subtree and has the scene wake, enable or disable components. Layer and
 * transform changes go to the scene's list of changed objects.
 */
#include "engine/scene/game_object.h"

#include <algorithm>

#include "engine/core/check.h"
#include "engine/scene/object_path.h"
#include "engine/scene/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  transform_.SetObserver(this);
}

GameObject::~GameObject() {
  // The scene's list must not keep an entry for an object that is gone; a negative slot means it
  // is not listed.
  if (changedSlot_ >= 0) scene_->ForgetChanged(*this);
}

void GameObject::SetLayer(int layer) {
  ENGINE_CHECK(layer >= 0 && layer < 32, "layers are numbered 0..31");
  if (layer == layer_) return;
  layer_ = layer;
  // A watcher of this object's transform keeps what it knows of the layer too.
  if (transform_.WatchedBelow() != 0) scene_->NoteChanged(*this);
}

void GameObject::TransformTouched(Transform&) { scene_->NoteChanged(*this); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Under a hidden parent only the flag changes: showing stays false, and the new flag counts once
  // the parent shows.
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentShowing) {
  const bool showing = parentShowing && activeSelf_;
  // Descendants depend on this result and their own flags, so an unchanged result leaves the whole
  // subtree as it is.
  if (showing == activeInHierarchy_) return;
  activeInHierarchy_ = showing;
  // Reactions of this object run before its children's, as a parent wakes before its children.
  // Components are walked by index: a reaction may add components to this object.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroying_) continue;
    if (showing) {
      scene_->AwakeComponent(c);
      scene_->EnableComponent(c);
    } else {
      scene_->DisableComponent(c);
    }
  }
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(showing);
}

GameObject* GameObject::FindChild(std::string_view name) const {
  for (const auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  ENGINE_CHECK(parent != this && (!parent || !parent->IsDescendantOf(*this)),
               "an object cannot become a child of itself or of its own descendant");
  if (parent == parent_) return;
  auto& fromList = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(fromList.begin(), fromList.end(),
                         [this](const auto& p) { return p.get() == this; });
  ENGINE_CHECK(it != fromList.end(), "an object is missing from its parent's children");
  // Ownership is taken out before the erase, which would otherwise destroy this object.
  std::unique_ptr<GameObject> self = std::move(*it);
  fromList.erase(it);

  Transform* newParentTransform = parent ? &parent->transform_ : nullptr;
  if (worldPositionStays) {
    transform_.KeepWorldPoseUnder(newParentTransform);
  } else {
    transform_.SetParentPointer(newParentTransform);
  }
  parent_ = parent;
  (parent ? parent->children_ : scene_->roots_).push_back(std::move(self));
  // Runs last, so reactions already see the new parent and child lists.
  RefreshActive(parent ? parent->activeInHierarchy_ : true);
}

std::string GameObject::Path() const {
  if (!parent_) return name_;
  return parent_->Path() + "/" + name_;
}

std::string GameObject::UniquePath() const {
  const auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  std::size_t before = 0, same = 0;
  for (const auto& s : siblings) {
    // Counts same-named siblings ahead of this one: for Box, Lid, Box the last gets before = 1 and
    // same = 2, giving "Box[1]". Siblings being destroyed are not counted.
    if (s.get() == this) before = same;
    if (s->name_ == name_ && (!s->destroying_ || s.get() == this)) ++same;
  }
  std::string part = object_path::Escaped(name_);
  if (same > 1) part += "[" + std::to_string(before) + "]";
  return parent_ ? parent_->UniquePath() + "/" + part : part;
}

bool GameObject::IsDescendantOf(const GameObject& ancestor) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component, std::uint8_t phases) {
  // Set before the scene is told; during the component's constructor object_ is still null.
  component->object_ = this;
  component->phases_ = phases;
  Component& c = *component;
  components_.push_back(std::move(component));
  scene_->OnComponentAttached(c);
}

}  // namespace engine
