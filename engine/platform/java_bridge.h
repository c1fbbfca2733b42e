// The bridge to the Android runtime: attaching to the Java VM, the current activity and static
// calls into Java classes. Handles are opaque; 0 means none. The desktop has no Java runtime,
// so its bridge (NoJavaBridge) fails to attach and finds nothing; tests script a fake.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

using JavaHandle = std::uintptr_t;

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;
  // Negative when the current thread cannot be attached to the Java VM.
  virtual int AttachCurrentThread() = 0;
  virtual JavaHandle CurrentActivity() = 0;
  virtual JavaHandle FindClass(const std::string& name) = 0;
  // Static methods of a class: (activity, text) -> string; (activity) -> int;
  // (activity, text, int) -> nothing; () -> nothing.
  virtual std::string CallStaticString(JavaHandle cls, const std::string& method, JavaHandle activity,
                                       const std::string& text) = 0;
  virtual int CallStaticInt(JavaHandle cls, const std::string& method, JavaHandle activity) = 0;
  virtual void CallStaticVoid(JavaHandle cls, const std::string& method, JavaHandle activity,
                              const std::string& text, int number) = 0;
  virtual void CallStaticVoid(JavaHandle cls, const std::string& method) = 0;
};

class NoJavaBridge final : public JavaBridge {
 public:
  int AttachCurrentThread() override { return -1; }
  JavaHandle CurrentActivity() override { return 0; }
  JavaHandle FindClass(const std::string&) override { return 0; }
  std::string CallStaticString(JavaHandle, const std::string&, JavaHandle, const std::string&) override {
    return {};
  }
  int CallStaticInt(JavaHandle, const std::string&, JavaHandle) override { return 0; }
  void CallStaticVoid(JavaHandle, const std::string&, JavaHandle, const std::string&, int) override {}
  void CallStaticVoid(JavaHandle, const std::string&) override {}
};

}  // namespace engine
