/*
 * Reports a failed ENGINE_CHECK as one error line, then ends the process.
 */
#include "engine/core/check.h"

#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace engine::detail {

void CheckFailed(const char* file, int line, const char* condition, std::string_view what) {
  log::Error("check failed at " + std::string(file) + ":" + std::to_string(line) + ": " +
             std::string(what) + " (" + condition + ")");
  // Never returns, as [[noreturn]] promises; no destructors or atexit handlers run.
  std::abort();
}

}  // namespace engine::detail
