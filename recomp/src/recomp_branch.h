// The C statement that moves control from one instruction to a target
// (tail call, forward goto, WAIT_LOOP or POLL jump), and the wait-loop
// detector that picks between the last two.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace vxr {

struct Recompiler;
struct FunctionState;

// Where translation reports the heads of the wait loops it finds: the run's
// set of them (Recompiler::wait_loops), which the translators, holding the
// run's record read-only, can only add to.
class WaitLoopSink {
 public:
  explicit WaitLoopSink(std::set<std::uint32_t>& heads) : heads_(heads) {}
  void add(std::uint32_t head) { heads_.insert(head); }

 private:
  std::set<std::uint32_t>& heads_;
};

// One C statement that moves control to `target` from the instruction at
// `from`, appended to `out`; the head of a wait loop it closes goes to `waits`.
void append_branch(const Recompiler& rc, WaitLoopSink& waits, const FunctionState& fn, std::uint32_t from,
                   std::uint32_t target, std::string& out);

// "{ <what>(); goto L_xxxxxxxx; }", or "goto L_xxxxxxxx;" when `what` is empty.
void append_goto_label(std::string_view what, std::uint32_t target, std::string& out);

// "eax", "ax", "al", "ah" -> "ax"; "esi" -> "si"; other names unchanged.
std::string register_family(std::string_view name);

}  // namespace vxr
