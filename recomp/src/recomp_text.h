// Number formats of the recompiler's messages and generated text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vxr {

// "0x" and lower-case hexadecimal digits.
inline std::string hex_prefixed(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Lower-case hexadecimal digits, no prefix.
inline std::string hex_plain(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Exactly eight lower-case hexadecimal digits.
inline std::string hex8(std::uint32_t v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v));
  return buf;
}

}  // namespace vxr
