// One lambda per alternative for std::visit.
#pragma once

namespace vxl {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace vxl
