// Translation of one function of the game into the lines of one C function:
// head, labels, per-instruction comments, gap jumps, TRAP lines, and the
// branch forms (tail call, forward goto, WAIT_LOOP, POLL).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxr {

struct Recompiler;

// The lines of the C function for the function at `entry` (the writer joins
// them with "\n"). Never fails: what cannot be translated becomes a TRAP line
// and an entry of `untranslated`.
std::vector<std::string> translate_function(Recompiler& rc, std::uint32_t entry);
// The same lines joined with "\n" (no final one), appended to `out`.
void append_function(Recompiler& rc, std::uint32_t entry, std::string& out);

// One C statement that moves control to `target` from the instruction at
// `rc.current_address` inside the function whose entry is `entry`.
std::string translate_branch(Recompiler& rc, std::uint32_t target, std::uint32_t entry);
// The same statement appended to `out`.
void append_branch(Recompiler& rc, std::uint32_t target, std::uint32_t entry, std::string& out);

// True when the backward jump at `rc.current_address` closes a loop that
// only reads memory and compares (a body of at most 8 instructions).
bool is_wait_loop(Recompiler& rc, std::uint32_t target);

// "eax", "ax", "al", "ah" -> "ax"; "esi" -> "si"; other names unchanged.
std::string register_family(std::string_view name);

}  // namespace vxr
