// Per-class registry of operations callable by name. Calls scheduled by name, buttons,
// animation events and the automation channel all resolve names here, once, and then call
// through the stored invoker.
//
//   // header, inside the class:      ENGINE_COMPONENT(canvas_handler)
//   // source file, at namespace scope:
//   ENGINE_REGISTER(canvas_handler, c) {
//     c.Op("Home", &canvas_handler::Home);
//     c.Op("SetInstructionText", &canvas_handler::SetInstructionText);
//   }
#pragma once

#include <cassert>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/scene/value.h"

namespace engine {

class Component;

struct OpInfo {
  std::string name;
  int arity = 0;
  // Returns false with *error set when the arguments do not fit the operation.
  std::function<bool(Component&, std::span<const Value>, Value* result, std::string* error)> invoke;
};

class ClassInfo {
 public:
  ClassInfo(std::string name, std::vector<OpInfo> ops) : name_(std::move(name)), ops_(std::move(ops)) {}

  const std::string& Name() const { return name_; }
  const std::vector<OpInfo>& Ops() const { return ops_; }
  const OpInfo* FindOp(std::string_view name) const {
    for (const OpInfo& op : ops_)
      if (op.name == name) return &op;
    return nullptr;
  }

 private:
  std::string name_;
  std::vector<OpInfo> ops_;
};

template <class T>
class ClassBuilder {
 public:
  using RegisterFn = void (*)(ClassBuilder<T>&);

  static ClassInfo Build(std::string name, RegisterFn fn) {
    ClassBuilder<T> builder;
    fn(builder);
    return ClassInfo(std::move(name), std::move(builder.ops_));
  }

  // Takes every operation of a base class that has its own registration.
  template <class Base>
  ClassBuilder& Inherit() {
    static_assert(std::is_base_of_v<Base, T>);
    for (const OpInfo& op : Base::StaticClass().Ops()) Add(op);
    return *this;
  }

  template <class R, class C, class... A>
  ClassBuilder& Op(std::string name, R (C::*fn)(A...)) {
    return Member<R, C, A...>(std::move(name), fn);
  }
  // Queries (const operations) are callable by name too.
  template <class R, class C, class... A>
  ClassBuilder& Op(std::string name, R (C::*fn)(A...) const) {
    return Member<R, C, A...>(std::move(name), fn);
  }

 private:
  template <class R, class C, class... A, class Fn>
  ClassBuilder& Member(std::string name, Fn fn) {
    static_assert(std::is_base_of_v<C, T>, "operation must belong to the class or a base");
    OpInfo op;
    op.name = std::move(name);
    op.arity = sizeof...(A);
    op.invoke = [fn](Component& self, std::span<const Value> args, Value* result,
                     std::string* error) {
      return Call<R, A...>(static_cast<T&>(self), fn, args, result, error,
                           std::index_sequence_for<A...>{});
    };
    Add(std::move(op));
    return *this;
  }

  void Add(OpInfo op) {
    for (OpInfo& existing : ops_) {
      if (existing.name == op.name) {  // a derived registration overrides the base one
        existing = std::move(op);
        return;
      }
    }
    ops_.push_back(std::move(op));
  }

  template <class R, class... A, class Fn, std::size_t... I>
  static bool Call(T& self, Fn fn, std::span<const Value> args, Value* result,
                   std::string* error, std::index_sequence<I...>) {
    if (args.size() != sizeof...(A)) {
      if (error) *error = "expects " + std::to_string(sizeof...(A)) + " argument(s), got " +
                          std::to_string(args.size());
      return false;
    }
    std::tuple<std::optional<detail::Bare<A>>...> converted{detail::FromValue<A>(args[I])...};
    bool ok = (std::get<I>(converted).has_value() && ...);
    if (!ok) {
      // The first argument that does not fit, by its 0-based place, as a client counts it.
      std::size_t bad = 0;
      std::string want;
      [[maybe_unused]] auto note = [&](bool fits, std::size_t index, std::string expected) {
        if (!fits && want.empty()) bad = index, want = std::move(expected);
      };
      (note(std::get<I>(converted).has_value(), I, detail::ExpectedArgument<A>()), ...);
      if (error)
        *error = "argument " + std::to_string(bad) + " must be " + want + ", not " +
                 DescribeValue(args[bad]);
      return false;
    }
    if constexpr (std::is_void_v<R>) {
      (self.*fn)(std::move(*std::get<I>(converted))...);
      if (result) *result = Value{};
    } else {
      Value v = detail::ToValue((self.*fn)(std::move(*std::get<I>(converted))...));
      if (result) *result = std::move(v);
    }
    return true;
  }

  std::vector<OpInfo> ops_;
};

}  // namespace engine

// Inside a component class declaration: gives it its own operation registry.
#define ENGINE_COMPONENT(Type)                                       \
 public:                                                             \
  static const ::engine::ClassInfo& StaticClass();                   \
  const ::engine::ClassInfo& Class() const override { return StaticClass(); }

// At namespace scope in the class's source file, followed by the registration body.
#define ENGINE_REGISTER(Type, builder)                                                     \
  static void EngineRegister_##Type(::engine::ClassBuilder<Type>& builder);                \
  const ::engine::ClassInfo& Type::StaticClass() {                                         \
    static const ::engine::ClassInfo info =                                                \
        ::engine::ClassBuilder<Type>::Build(#Type, &EngineRegister_##Type);                \
    return info;                                                                           \
  }                                                                                        \
  static void EngineRegister_##Type([[maybe_unused]] ::engine::ClassBuilder<Type>& builder)
