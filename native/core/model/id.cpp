#include "model/id.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorlent::model {
namespace {

constexpr const char* noRandomSourceMessage =
    "crypto.getRandomValues() not supported. The operating system offers no cryptographic "
    "random source (getrandom); see the system requirements in the help.";

// One getrandom call per id made large imports spend a tenth of their time in the kernel; ids
// are drawn from a per-thread buffer instead, refilled in one call when it runs dry. Each byte
// is handed out once and the buffer is never shared between threads.
constexpr std::size_t randomBatchSize = 4096;

struct RandomBatch {
  std::array<std::uint8_t, randomBatchSize> bytes{};
  std::size_t next = randomBatchSize;  // empty until the first draw
};

bool fillRandom(std::uint8_t* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(out + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

bool drawRandom(std::array<std::uint8_t, 16>& out) {
  thread_local RandomBatch batch;
  if (batch.bytes.size() - batch.next < out.size()) {
    if (!fillRandom(batch.bytes.data(), batch.bytes.size())) return false;
    batch.next = 0;
  }
  std::memcpy(out.data(), batch.bytes.data() + batch.next, out.size());
  // Drawn bytes are not left behind for anything that later reads this thread's memory.
  std::memset(batch.bytes.data() + batch.next, 0, out.size());
  batch.next += out.size();
  return true;
}

}  // namespace

Result<std::string> tryNewId() {
  std::array<std::uint8_t, 16> bytes{};
  if (!drawRandom(bytes)) {
    return Result<std::string>::failure(noRandomSourceMessage, noRandomSourceCode);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0fU) | 0x40U);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3fU) | 0x80U);  // variant 10

  constexpr std::array<char, 16> digits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += digits[bytes[i] >> 4U];
    id += digits[bytes[i] & 0x0fU];
  }
  return id;
}

std::string newId() {
  Result<std::string> id = tryNewId();
  if (!id.ok()) {
    std::fprintf(stderr, "%s\n", id.message().c_str());
    std::abort();
  }
  return std::move(id).value();
}

}  // namespace vorlent::model
