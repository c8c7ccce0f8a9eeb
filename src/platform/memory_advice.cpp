#include "platform/memory_advice.h"

#include <sys/mman.h>

#include <cstdint>

namespace quillpad::platform {

void advise_huge_pages(void* data, std::size_t size) noexcept {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  auto start = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last <= first) return;
  // A refusal (no THP support) only costs the speed-up.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quillpad::platform
