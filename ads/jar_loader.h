// JarLoader: the bridge to the maker's package-lister plug-in (a Java class reached through the
// engine's Java bridge): the installed packages matching a name prefix, the display density and
// toasts. The component only marks that the bridge's object exists in its scene; the rest is
// static, as the Java runtime and its handles are the process's, not a scene's.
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
  static engine::JavaHandle ActivityContext;
  static engine::JavaHandle JavaClass;

  // The runtime the calls go through; the desktop's has no Java. Tests put a fake here.
  static engine::JavaBridge* Bridge;
  // The screen's dots per inch, the density when the plug-in cannot tell.
  static float ScreenDpi;

  // A JarLoader component exists in the scene: the bridge's object, which goes with its scene.
  static bool ScriptReady(const engine::Scene& scene);

  // Claims the scene's place: a second bridge destroys its own object. The object's other
  // components exist.
  void Awake() override;

  // Makes sure the bridge's object exists in `scene` and the Java handles are held.
  static void GetInstance(engine::Scene& scene);
  static std::string GetPackageList(engine::Scene& scene, const std::string& searchString);
  static int GetDensity(engine::Scene& scene);
  static void DisplayToastMessage(engine::Scene& scene, const std::string& inString);
  static void CancelToastMessage(engine::Scene& scene);
  static void DebugLog(const std::string& Message);
};

}  // namespace ads
