// Allocation of the run's large tables in huge pages where the system offers
// them: a table of tens of megabytes otherwise costs thousands of page
// faults, which is most of what building it costs.
#pragma once

#include <cstddef>

namespace vxr {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Blocks of at least kHugePage come 2 MiB aligned with the kernel asked for
// huge pages (a refusal only costs speed); smaller ones come from operator
// new. Free with huge_free and the same size.
void* huge_allocate(std::size_t bytes);
void huge_free(void* p, std::size_t bytes) noexcept;

// For std::vector of large tables.
template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(huge_allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { huge_free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace vxr
