// A recompiler over a small code object built in memory from hexadecimal
// bytes, for the translation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recomp.h"
#include "recomp_branch.h"
#include "recomp_dispatch.h"
#include "recomp_function.h"
#include "recomp_integer.h"
#include "recomp_translate.h"

namespace vxr_test {

// "8b 44 24 04" -> bytes; blanks are ignored.
inline std::vector<std::uint8_t> hex_bytes(std::string_view text) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else {
      continue;
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline constexpr std::uint32_t kBase = 0x1000;

// A recompiler whose code object holds `code` at `base` (an executable
// object of exactly that size, entry at its start).
inline vxr::Recompiler make_recompiler(const std::vector<std::uint8_t>& code, std::uint32_t base = kBase) {
  vxr::LeImage image;
  vxr::LeObject object;
  object.data = code;
  object.base = base;
  object.size = static_cast<std::uint32_t>(code.size());
  object.flags = 0x4;
  image.objects.push_back(std::move(object));
  image.entry = base;
  auto rc = vxr::create_recompiler(std::move(image));
  if (!rc) ADD_FAILURE() << rc.error();
  return std::move(rc).value();
}

inline vxr::Recompiler make_recompiler(std::string_view hex, std::uint32_t base = kBase) {
  return make_recompiler(hex_bytes(hex), base);
}

// The lines of a generated text: the pieces between its "\n".
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', at);
    lines.emplace_back(text, at, nl == std::string::npos ? std::string::npos : nl - at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

// The lines of the C function of `fn` (from begin_function).
inline std::vector<std::string> function_lines(vxr::Recompiler& rc, vxr::FunctionState& fn) {
  std::string text;
  vxr::append_function(rc, fn, text);
  return lines_of(text);
}

// The lines of the C function at `entry`.
inline std::vector<std::string> function_lines(vxr::Recompiler& rc, std::uint32_t entry) {
  std::string text;
  vxr::append_function(rc, entry, text);
  return lines_of(text);
}

using Statements = std::vector<std::string>;

// The statements of a text whose every statement follows a line break.
inline Statements statements_of(const std::string& text) {
  Statements lines = lines_of(text);
  lines.erase(lines.begin());
  return lines;
}

// The statements of `insn` translated inside `fn`, or the translator's
// refusal; wait loops go to rc.wait_loops.
inline vxr::Result<Statements> translate_instruction(vxr::Recompiler& rc, vxr::FunctionState& fn,
                                                     const vxr::DecodedInsn& insn) {
  std::string text;
  vxr::CodeOut out(text, "\n");
  vxr::WaitLoopSink waits(rc.wait_loops);
  if (auto st = vxr::append_instruction(rc, waits, fn, insn, out); !st) return vxr::error(st.error());
  return statements_of(text);
}

// The statements that the function writer puts for `insn` inside the
// function at `entry`: its translation, or the TRAP that stands for it.
inline Statements written_statements(vxr::Recompiler& rc, const vxr::DecodedInsn& insn, std::uint32_t entry) {
  vxr::FunctionState fn;
  fn.entry = entry;
  std::string text;
  vxr::CodeOut out(text, "\n");
  vxr::WaitLoopSink waits(rc.wait_loops);
  vxr::append_statements(rc, waits, fn, insn, out);
  return statements_of(text);
}

// The same inside the function at `entry`, with no labels.
inline vxr::Result<Statements> translate_instruction(vxr::Recompiler& rc, const vxr::DecodedInsn& insn,
                                                     std::uint32_t entry) {
  vxr::FunctionState fn;
  fn.entry = entry;
  return translate_instruction(rc, fn, insn);
}

// The statements of the one instruction at `address`, translated inside
// `fn` (the function's labels are whatever fn holds).
inline vxr::Result<Statements> translate_at(vxr::Recompiler& rc, vxr::FunctionState& fn, std::uint32_t address) {
  const vxr::InsnPtr insn = vxr::decode_at(rc, address);
  if (!insn) return vxr::error("undecodable test bytes");
  return translate_instruction(rc, fn, *insn);
}

// The same inside the function at `entry`, with no labels.
inline vxr::Result<Statements> translate_at(vxr::Recompiler& rc, std::uint32_t address, std::uint32_t entry = kBase) {
  vxr::FunctionState fn;
  fn.entry = entry;
  return translate_at(rc, fn, address);
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace vxr_test
