// C text of x86 operands: register lvalues, linear addresses of memory
// operands (with their segment base), lea offsets, reads and writes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recomp_decode.h"
#include "recomp_result.h"
#include "recomp_text.h"

// Binds `name` to the value of a Result expression, or returns its error
// from the enclosing function (whose result type takes an Error).
#define VXR_TRY(name, expr)                                   \
  auto name##_result = (expr);                                \
  if (!name##_result) return std::move(name##_result).take_error(); \
  auto& name = *name##_result

namespace vxr {

struct Recompiler;

// capstone's lower-case name of a register id, from rc.reg_names ("" for
// an id without a name).
const std::string& register_name(const Recompiler& rc, unsigned id);

// "es" 0, "cs" 1, "ss" 2, "ds" 3, "fs" 4, "gs" 5.
std::optional<int> segment_index(std::string_view name);

// "R(n)", "W(n)", "BL_(n)", "BH_(n)" or "SEGR(n)"; "registre <name>" otherwise.
Result<std::string> register_operand(const Recompiler& rc, unsigned id);

Result<bool> is_segment_register(const Recompiler& rc, const Operand& op);

// Offset terms of a memory operand: base, index (scaled), displacement.
Result<std::vector<std::string>> address_terms(const Recompiler& rc, const Operand& op);

// "(uint32_t)(SB(n)+terms)": SS for an esp/ebp base, else DS, unless the
// operand names its segment.
Result<std::string> effective_address(const Recompiler& rc, const Operand& op);

// "(uint32_t)(terms)": the offset alone, as lea computes it.
Result<std::string> lea_address(const Recompiler& rc, const Operand& op);

// The expression that reads the operand; immediates are masked to
// `width_bits` (the operand's own width when not given).
Result<std::string> read_operand(const Recompiler& rc, const Operand& op,
                                 std::optional<unsigned> width_bits = {});

// The statement that stores `value` into the operand.
Result<std::string> write_operand(const Recompiler& rc, const Operand& op, std::string_view value);

// The same texts appended to `out` (the forms above are built on these; the
// translator's hot path writes straight into the function's text). On an
// error, what was appended is left for the caller to drop.
Status append_register_operand(const Recompiler& rc, unsigned id, std::string& out);
Status append_effective_address(const Recompiler& rc, const Operand& op, std::string& out);
Status append_lea_address(const Recompiler& rc, const Operand& op, std::string& out);
Status append_read_operand(const Recompiler& rc, const Operand& op, std::optional<unsigned> width_bits,
                           std::string& out);
Status append_write_operand(const Recompiler& rc, const Operand& op, std::string_view value,
                            std::string& out);

// "0x1f" or "-0x1f".
std::string signed_hex(std::int64_t value);

// "0x{:x}u" of a value.
std::string hex_u(std::uint64_t value);

// Appenders for the hot paths: lower-case hexadecimal digits without
// prefix, exactly eight of them, "0x{:x}u", and decimal.
void append_hex(std::string& out, std::uint64_t value);
void append_hex8(std::string& out, std::uint32_t value);
void append_hex_u(std::string& out, std::uint64_t value);
void append_dec(std::string& out, std::uint64_t value);

}  // namespace vxr
