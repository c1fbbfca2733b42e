// JarLoader: the bridge to the maker's package-lister plug-in (a Java class reached through the
// engine's Java bridge): the installed packages matching a name prefix, the display density and
// toasts. Everything is static; the component only marks that the bridge's scene object exists.
// Where there is no Java runtime (the desktop), every call answers "no plug-in": an empty
// package list, the screen's dots per inch, no toast.
#pragma once

#include <string>

#include "engine/platform/java_bridge.h"
#include "engine/scene/component.h"

namespace engine {
class Scene;
}

namespace ads {

class JarLoader : public engine::Component {
  ENGINE_COMPONENT(JarLoader)

  static bool LoggingEnabled;
  static bool ScriptReady;
  static engine::JavaHandle ActivityContext;
  static engine::JavaHandle JavaClass;

  // The runtime the calls go through; the desktop's has no Java. Tests put a fake here.
  static engine::JavaBridge* Bridge;
  // The screen's dots per inch, the density when the plug-in cannot tell.
  static float ScreenDpi;

  // The object may already hold the bridge: a second one destroys its own object.
  void Awake() override;
  // The bridge's object goes with its scene: a later scene makes a new one.
  void OnDestroy() override;

  // Makes sure the bridge's object exists in `scene` and the Java handles are held.
  static void GetInstance(engine::Scene& scene);
  static std::string GetPackageList(engine::Scene& scene, const std::string& searchString);
  static int GetDensity(engine::Scene& scene);
  static void DisplayToastMessage(engine::Scene& scene, const std::string& inString);
  static void CancelToastMessage(engine::Scene& scene);
  static void DebugLog(const std::string& Message);

 private:
  bool isTheBridge_ = false;
};

}  // namespace ads
