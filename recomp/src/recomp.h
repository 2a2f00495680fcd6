// The state record of a whole recompiler run (the function being translated
// has its own, FunctionState), its set-up and the driver that writes the
// header, the C files, the function table and the report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "le.h"
#include "recomp_decode.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler {
  LeImage image;
  std::string prefix = "F";
  Disassembler disassembler;
  // A memo of capstone over the image rather than run state: translators,
  // which only read the record, still decode an address first asked for then.
  mutable InsnStore insn_store;                               // what decode_cache points into
  mutable DecodeCache decode_cache;                           // null: not decodable
  std::vector<std::string> reg_names;                         // capstone register id -> name, every id
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> jump_tables;
  std::unordered_set<std::uint32_t> jump_table_slots;         // only grows
  std::unordered_set<std::uint32_t> functions;                // filled once, after discovery
  std::unordered_set<std::uint32_t> overrides;
  std::set<std::string> fpu_helpers;                          // N for each "void FPU_N(" of cpu.h
  std::map<std::string, std::size_t> fpu_arity;               // their parameter counts, where readable
  std::map<std::uint32_t, std::string> unresolved_jumps;
  std::map<std::uint32_t, std::string> untranslated;
  std::set<std::uint32_t> wait_loops;                         // translation adds to it through a WaitLoopSink
  std::set<std::uint32_t> listed_wait_loops;
  std::uint32_t code_base = 0;
  std::uint32_t code_size = 0;  // code range: code_base <= a < code_base + code_size

  bool in_code(std::uint32_t a) const {
    return a >= code_base && static_cast<std::uint64_t>(a) < static_cast<std::uint64_t>(code_base) + code_size;
  }
};

// Loads the executable, finds its code object, opens capstone.
Result<Recompiler> create_recompiler(const std::filesystem::path& exe_path);
// The same from an already loaded image (tests build images in memory).
Result<Recompiler> create_recompiler(LeImage image);

// The whole run; returns the summary printed by main.
Result<std::string> run_recompile(Recompiler& rc, const std::filesystem::path& runtime_dir,
                                  const std::filesystem::path& out_dir, const std::string& module,
                                  const std::string& prefix, const std::string& version);

std::filesystem::path find_runtime_list(const std::filesystem::path& runtime_dir, const std::string& version,
                                        const std::string& name);
Result<std::vector<std::uint32_t>> read_address_list(const std::filesystem::path& path);
Status write_output_file(const std::filesystem::path& out_dir, const std::string& file_name,
                         const std::string& content);
// The leading run of "A"-"Z" and "0"-"9".
std::string_view scan_identifier(std::string_view text);
// Names N for which the text holds "void FPU_" N "(".
std::set<std::string> scan_fpu_helpers(std::string_view cpu_h);
// For those names, the number of parameters their declaration lists ("void"
// or nothing: 0); names whose list does not close are left out.
std::map<std::string, std::size_t> scan_fpu_arity(std::string_view cpu_h);

// Report helpers.
std::vector<std::string> report_address_lines(const std::map<std::uint32_t, std::string>& entries);
std::vector<std::string> report_wait_loop_lines(const Recompiler& rc);
std::vector<std::string> missing_wait_loops(const Recompiler& rc);

}  // namespace vxr
