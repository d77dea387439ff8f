#pragma once

#include <cstddef>
#include <future>
#include <utility>

namespace vorlent {

// Work over at least this many bytes of text is worth a thread of its own.
inline constexpr std::size_t kThreadWorthyBytes = std::size_t{1} << 20U;

// Starts `work` on a thread of its own when it is worth one, so the caller can go on with
// something else; otherwise (or when no thread can start) it runs when its result is asked for.
// A thread costs tens of microseconds: worth it for work on megabytes, not on a small text.
template <typename Work>
auto runBeside(bool worthAThread, Work work) -> std::future<decltype(work())> {
  auto policy = worthAThread ? std::launch::async | std::launch::deferred : std::launch::deferred;
  return std::async(policy, std::move(work));
}

}  // namespace vorlent
