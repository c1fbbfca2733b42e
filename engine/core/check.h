// Invariants of the program that stay checked in every build type, RelWithDebInfo included
// (NDEBUG does not turn them off): a broken one means the code is wrong, and carrying on would
// give a silent wrong answer or a crash somewhere far from the cause. The failure is logged with
// its place and the program aborts.
//
// Bad input (files, the network, automation requests) is not an invariant: it keeps its log line
// and a safe answer, never an ENGINE_CHECK.
#pragma once

#include <string_view>

namespace engine::detail {
[[noreturn]] void CheckFailed(const char* file, int line, const char* condition,
                              std::string_view what);
}  // namespace engine::detail

#define ENGINE_CHECK(condition, what)                                          \
  do {                                                                         \
    if (!(condition)) [[unlikely]]                                             \
      ::engine::detail::CheckFailed(__FILE__, __LINE__, #condition, (what));   \
  } while (false)
