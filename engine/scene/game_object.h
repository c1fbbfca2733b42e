// GameObject: a node of the scene with a name, tag, layer, active flag, transform, an ordered
// list of children (child n is part of the scene contract) and components.
// "Showing" means active with every parent active.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/transform.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class Scene;

class GameObject final : private TransformObserver {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  bool Showing() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene& GetScene() const { return *scene_; }

  GameObject* Parent() const { return parent_; }
  // The top of this object's hierarchy (itself when it has no parent).
  GameObject& Root() {
    GameObject* root = this;
    while (root->parent_) root = root->parent_;
    return *root;
  }
  std::size_t ChildCount() const { return children_.size(); }
  GameObject& Child(std::size_t index) const {
    ENGINE_CHECK(index < children_.size(), "child index outside the object's children");
    return *children_[index];
  }
  GameObject* FindChild(std::string_view name) const;  // direct children only
  // Moves this object under parent (nullptr: to the scene root), appended last.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  // Names joined by "/" from the root, as log lines show it.
  std::string Path() const;
  // The path Scene::Find reads back as this object alone: "Name[n]" where siblings share the
  // name, names escaped (see object_path.h). An index holds until a sibling of that name before
  // this one is destroyed or moved away.
  std::string UniquePath() const;
  bool IsDescendantOf(const GameObject& ancestor) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    AttachComponent(std::move(owned), detail::PhasesOf<T>());
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->Destroying()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->Destroying()) out.push_back(t);
    return out;
  }
  // This object first, then its parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // This object first, then its descendants depth-first in child order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }

  bool Destroying() const { return destroying_; }
  const LifeToken& Life() const { return life_; }

 private:
  friend class Scene;

  void AttachComponent(std::unique_ptr<Component> component, std::uint8_t phases);
  // A watched transform at or under this object's may have moved: the scene lists this object.
  void TransformTouched(Transform& touched) override;
  // Recomputes activeInHierarchy for this subtree and runs the reactions that follow.
  void RefreshActive(bool parentShowing);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  GameObject* parent_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeToken life_ = MakeLifeToken();
  int changedSlot_ = -1;  // in the scene's list of changed objects while listed
};

using ObjectRef = Ref<GameObject>;

}  // namespace engine
