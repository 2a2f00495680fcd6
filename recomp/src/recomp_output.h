// The texts of the output files and of the summary, built whole in memory
// from the final state of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxr {

struct Recompiler;

inline constexpr std::size_t kFunctionsPerFile = 60;

std::string header_file_name(const std::string& module);
// Unicode upper case of the module name, as the header's macro names use it.
std::string module_upper(const std::string& module);

std::string header_text(const Recompiler& rc, const std::string& module, const std::vector<std::uint32_t>& sorted);
// "<module>_NNN.c", the numbered C file of the given number.
std::string c_file_name(const std::string& module, std::size_t number);
// The includes that start every numbered C file, appended to `out`.
void c_file_head(std::string& out, const std::string& module);
std::string fntable_text(const Recompiler& rc, const std::string& module, const std::vector<std::uint32_t>& sorted);
// The lines of rapport.txt (written joined with "\n" plus a final "\n").
std::vector<std::string> report_lines(const Recompiler& rc, std::size_t function_count);
std::string summary_text(const Recompiler& rc, std::size_t function_count);

}  // namespace vxr
