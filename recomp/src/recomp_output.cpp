/*
 * Builds the text of the generated header, each numbered C file's includes, the function table,
 * the report lines and the summary from a Recompiler's final state. Header declarations and table
 * entries are both named by function_name and follow the same sorted address list. The report and
 * summary read the same recorded sets (rc.unresolved_jumps, rc.untranslated, rc.wait_loops,
 * rc.listed_wait_loops) and share count_lines, so their counts agree.
 */
#include "recomp_output.h"

#include <cwctype>
#include <locale>

#include "recomp.h"
#include "recomp_text.h"

namespace vxr {
namespace {

// The separator goes only between elements; an empty vector gives "".
std::string join(const std::vector<std::string>& lines, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += sep;
    out += lines[i];
  }
  return out;
}

// Prefix "g" and address 0x401000 give "g_00401000".
std::string function_name(const Recompiler& rc, std::uint32_t a) { return rc.prefix + "_" + hex8(a); }

// Encodes one code point in standard UTF-8, using one to four bytes by range; U+00C9 gives c3 89.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

}  // namespace

std::string header_file_name(const std::string& module) { return "recomp_" + module + ".h"; }

std::string module_upper(const std::string& module) {
  // Non-ASCII letters go through the C.UTF-8 locale's case table when the
  // system has one; ASCII never depends on it.
  static const std::locale* utf8 = [] () -> const std::locale* {
    try {
      return new std::locale("C.UTF-8");
    } catch (...) {
      return nullptr;
    }
  }();
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(module.data());
  std::size_t i = 0;
  while (i < module.size()) {
    const unsigned c = s[i];
    if (c < 0x80) {
      // Subtracting 32 maps 'a'..'z' to 'A'..'Z'.
      out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c));
      ++i;
      continue;
    }
    // The lead byte gives the sequence length. A stray continuation byte, any other invalid lead
    // byte, or a sequence cut off by the end of the name is copied unchanged.
    std::size_t len = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 1;
    if (len == 1 || i + len > module.size()) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits (0x1f for 2 bytes, 0x0f for 3, 0x07 for 4). Then
    // six bits come from each following byte: c3 a9 gives 0xe9, which upper-cases to 0xc9 and
    // re-encodes as c3 89.
    char32_t cp = c & (0x7f >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
    if (utf8) cp = static_cast<char32_t>(std::toupper(static_cast<wchar_t>(cp), *utf8));
    append_utf8(out, cp);
    i += len;
  }
  return out;
}

std::string header_text(const Recompiler& rc, const std::string& module, const std::vector<std::uint32_t>& sorted) {
  std::string out =
      "/* Généré par le traducteur (tools/recomp.py ou recomp/) : ne pas modifier, ne pas distribuer. */\n"
      "#pragma once\n";
  for (std::uint32_t a : sorted) out += "void " + function_name(rc, a) + "(void);\n";
  const std::string up = module_upper(module);
  // The entry macro names the function at rc.image.entry, and the stack macro holds the initial
  // esp as an unsigned literal.
  out += "#define " + up + "_ENTRY " + function_name(rc, rc.image.entry) + "\n";
  out += "#define " + up + "_STACK 0x" + hex_plain(rc.image.initial_esp) + "u\n";
  out += "extern const FnEntry " + module + "_fn_table[];\nextern const unsigned " + module + "_fn_count;\n";
  return out;
}

std::string c_file_name(const std::string& module, std::size_t number) {
  char num[24];
  // The number is zero-padded to three digits, so 7 gives "<module>_007.c"; 1234 keeps all four
  // digits.
  std::snprintf(num, sizeof num, "%03zu", number);
  return module + "_" + num + ".c";
}

void c_file_head(std::string& out, const std::string& module) {
  out += "#include \"cpu.h\"\n#include \"";
  out += header_file_name(module);
  out += "\"\n\n";
}

std::string fntable_text(const Recompiler& rc, const std::string& module, const std::vector<std::uint32_t>& sorted) {
  std::string out = "#include \"cpu.h\"\n#include \"" + header_file_name(module) + "\"\n\nconst FnEntry " + module +
                    "_fn_table[] = {\n";
  // One entry per address, in the order of sorted, pairing each address with its function. The
  // count below is the size of the same list.
  for (std::uint32_t a : sorted) out += "    {0x" + hex_plain(a) + "u, " + function_name(rc, a) + "},\n";
  out += "};\nconst unsigned " + module + "_fn_count = " + std::to_string(sorted.size()) + ";\n";
  return out;
}

std::vector<std::string> report_address_lines(const std::map<std::uint32_t, std::string>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  // entries is a std::map, so lines come out in rising address order.
  for (const auto& [a, text] : entries) out.push_back("  " + hex_prefixed(a) + " " + text);
  return out;
}

std::vector<std::string> report_wait_loop_lines(const Recompiler& rc) {
  std::vector<std::string> out;
  for (std::uint32_t a : rc.wait_loops)
    out.push_back("  " + hex_prefixed(a) + " boucle d'attente" + (rc.listed_wait_loops.count(a) ? " (listée)" : ""));
  return out;
}

std::vector<std::string> missing_wait_loops(const Recompiler& rc) {
  std::vector<std::string> out;
  for (std::uint32_t a : rc.listed_wait_loops)
    if (!rc.wait_loops.count(a)) out.push_back(hex_prefixed(a));
  return out;
}

namespace {

std::string missing_line(const Recompiler& rc) {
  const auto missing = missing_wait_loops(rc);
  // An empty result tells both callers to add no line at all.
  if (missing.empty()) return {};
  return "boucles d'attente listées mais introuvables : " + join(missing, ", ");
}

std::vector<std::string> count_lines(const Recompiler& rc, std::size_t function_count) {
  return {
      "fonctions : " + std::to_string(function_count),
      "tables de saut : " + std::to_string(rc.jump_tables.size()),
      "sauts indirects non résolus : " + std::to_string(rc.unresolved_jumps.size()),
  };
}

}  // namespace

std::vector<std::string> report_lines(const Recompiler& rc, std::size_t function_count) {
  // Line order: the three counts, the wait-loop count, unresolved jumps by address, each wait
  // loop, the missing-loop line if any, then the untranslated count and its addresses.
  std::vector<std::string> out = count_lines(rc, function_count);
  out.push_back("boucles d'attente (WAIT_LOOP) : " + std::to_string(rc.wait_loops.size()));
  for (auto& l : report_address_lines(rc.unresolved_jumps)) out.push_back(std::move(l));
  for (auto& l : report_wait_loop_lines(rc)) out.push_back(std::move(l));
  if (auto m = missing_line(rc); !m.empty()) out.push_back(std::move(m));
  out.push_back("instructions non traduites : " + std::to_string(rc.untranslated.size()));
  for (auto& l : report_address_lines(rc.untranslated)) out.push_back(std::move(l));
  return out;
}

std::string summary_text(const Recompiler& rc, std::size_t function_count) {
  std::string out;
  // The summary puts the missing wait loops first, so they are not lost among the counts.
  if (auto m = missing_line(rc); !m.empty()) out = m + "\n";
  out += join(count_lines(rc, function_count), "\n");
  out += "\nboucles d'attente : " + std::to_string(rc.wait_loops.size());
  out += "\ninstructions non traduites : " + std::to_string(rc.untranslated.size());
  return out;
}

}  // namespace vxr
