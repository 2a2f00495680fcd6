/*
 * Small blocks come from operator new; larger ones are rounded up to whole huge pages, aligned to
 * one, and advised for huge-page backing.
 */
#include "recomp_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace vxr {

void* huge_allocate(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  // kHugePage is a power of two, so this rounds up to a multiple of it: 3 MiB becomes 4 MiB.
  const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

void huge_free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kHugePage) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

}  // namespace vxr
