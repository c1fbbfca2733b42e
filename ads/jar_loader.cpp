/*
 * Wraps static calls into a Java class so that callers need no setup of their own. Each query or
 * toast call first runs GetInstance, which creates the scene's marker object if it is absent and
 * looks up the Java handles. The handles and the bridge pointer are static, so a new scene gets a
 * new object but reuses handles already found. A handle left at 0 means Java is not reachable, and
 * the callers then take their fallback path.
 */
#include "ads/jar_loader.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace ads {
namespace {

constexpr const char* kPluginClass = "com.Nerith.PackageLister.PackageLister";
constexpr int kToastSeconds = 5;

// A function-local static is built on first call, so Bridge already points to a constructed object
// when its own initializer runs.
engine::NoJavaBridge& Desktop() {
  static engine::NoJavaBridge bridge;
  return bridge;
}

}  // namespace

bool JarLoader::LoggingEnabled = false;
engine::JavaHandle JarLoader::ActivityContext = 0;
engine::JavaHandle JarLoader::JavaClass = 0;
engine::JavaBridge* JarLoader::Bridge = &Desktop();
float JarLoader::ScreenDpi = 96;

bool JarLoader::ScriptReady(const engine::Scene& scene) {
  return scene.Get<JarLoader>() != nullptr;
}

// The object's other components exist.
void JarLoader::Awake() {
  if (!GetScene().Claim(*this)) DebugLog("Destroyed duplicate JarLoader!");
}

void JarLoader::GetInstance(engine::Scene& scene) {
  DebugLog("Running GetInstance..");
  if (!ScriptReady(scene)) {
    // Outside a load it wakes, and so claims its place, at once.
    scene.CreateObject("JarLoaderObj").AddComponent<JarLoader>();
    DebugLog("JarLoader was created");
  }
  // Both handles must be non-zero to skip the lookup; if either is 0, the next call tries both
  // again.
  if (ActivityContext && JavaClass) return;
  // A thread must be attached to the Java VM before it makes Java calls, so this comes ahead of
  // the two lookups.
  if (Bridge->AttachCurrentThread() < 0) {
    DebugLog("Failed to attach current thread to Java (Dalvik) VM");
    return;
  }
  ActivityContext = Bridge->CurrentActivity();
  JavaClass = Bridge->FindClass(kPluginClass);
}

std::string JarLoader::GetPackageList(engine::Scene& scene, const std::string& searchString) {
  GetInstance(scene);
  DebugLog("Getting package list..");
  std::string output;
  if (JavaClass && ActivityContext) {
    DebugLog("About to get package list, here we go!");
    output = Bridge->CallStaticString(JavaClass, "GetPackageList", ActivityContext, searchString);
  } else {
    DebugLog("The Java class or ActivityContext wasn't ready when getting package list!");
  }
  DebugLog("Getting package list..");
  DebugLog(output.empty() ? "Output was null or empty!" : "Output: " + output);
  return output;
}

// Without both handles the result comes from ScreenDpi: 120.5 gives 120, and 121.5 gives 122.
int JarLoader::GetDensity(engine::Scene& scene) {
  GetInstance(scene);
  DebugLog("Getting display density..");
  if (JavaClass && ActivityContext) return Bridge->CallStaticInt(JavaClass, "GetDensity", ActivityContext);
  DebugLog("Failed to get display density!");
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  return int(std::nearbyint(ScreenDpi));
}

void JarLoader::DisplayToastMessage(engine::Scene& scene, const std::string& inString) {
  GetInstance(scene);
  if (JavaClass) {
    Bridge->CallStaticVoid(JavaClass, "DisplayToast", ActivityContext, inString, kToastSeconds);
    DebugLog("Toast has been popped!");
  } else {
    DebugLog("The Java class wasn't ready when displaying a toast!");
  }
}

void JarLoader::CancelToastMessage(engine::Scene& scene) {
  GetInstance(scene);
  if (JavaClass) {
    Bridge->CallStaticVoid(JavaClass, "ForceEndToast");
    DebugLog("Toast has been cancelled!");
  } else {
    DebugLog("The Java class wasn't ready when cancelling a toast!");
  }
}

// Callers build the message before the flag is tested, so joined strings cost time even with
// logging off.
void JarLoader::DebugLog(const std::string& Message) {
  if (LoggingEnabled) engine::log::Info(Message);
}

ENGINE_REGISTER(JarLoader, c) {}

}  // namespace ads
