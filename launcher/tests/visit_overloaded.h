// One lambda per alternative for std::visit in the tests.
#pragma once

namespace vxl_test {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace vxl_test
