// The C statement that moves control from one instruction to a target
// (tail call, forward goto, WAIT_LOOP or POLL jump), and the wait-loop
// detector that picks between the last two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vxr {

struct Recompiler;
struct FunctionState;

// One C statement that moves control to `target` from the instruction at
// `from`, appended to `out`.
void append_branch(Recompiler& rc, const FunctionState& fn, std::uint32_t from, std::uint32_t target,
                   std::string& out);

// "{ <what>(); goto L_xxxxxxxx; }", or "goto L_xxxxxxxx;" when `what` is empty.
void append_goto_label(std::string_view what, std::uint32_t target, std::string& out);

// "eax", "ax", "al", "ah" -> "ax"; "esi" -> "si"; other names unchanged.
std::string register_family(std::string_view name);

}  // namespace vxr
