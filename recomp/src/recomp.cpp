/*
 * Builds the run's Recompiler from an LE image and drives a whole recompilation. create_recompiler
 * takes the first executable object as the code range, bounds the decode cache to it and caches
 * every capstone register name. run_recompile then reads cpu.h for FPU helper names and parameter
 * counts and merges the module's override and wait-loop lists. It discovers functions, then writes
 * the header, the numbered C files, the function table and the report, in that order. Address
 * lists are text files with one hexadecimal address per line and '#' comments.
 */
#include "recomp.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "recomp_files.h"
#include "recomp_output.h"
#include "recomp_translate.h"
#include "text_checks.h"

namespace vxr {

namespace fs = std::filesystem;

Result<Recompiler> create_recompiler(LeImage image) {
  const LeObject* code = nullptr;
  // Only the first object with bit 0x4 set becomes the code range; later executable objects are
  // not used.
  for (const auto& o : image.objects)
    if (o.flags & 0x4) {
      code = &o;
      break;
    }
  if (!code) return error("aucun objet de code");
  auto dis = Disassembler::open();
  if (!dis) return std::move(dis).take_error();
  Recompiler rc;
  rc.code_base = code->base;
  rc.code_size = code->size;
  rc.decode_cache.set_range(code->base, code->size);
  // `code` points into image.objects, so its base and size are copied out before the image is
  // moved into the record.
  rc.image = std::move(image);
  rc.disassembler = std::move(*dis);
  rc.reg_names.reserve(X86_REG_ENDING);
  // One name per id below X86_REG_ENDING, so lookups can index by capstone id. An id capstone
  // cannot name gets an empty string.
  for (unsigned id = 0; id < X86_REG_ENDING; ++id) rc.reg_names.push_back(rc.disassembler.reg_name(id));
  return rc;
}

Result<Recompiler> create_recompiler(const fs::path& exe_path) {
  auto image = load_le(exe_path);
  if (!image) return std::move(image).take_error();
  return create_recompiler(std::move(*image));
}

std::string_view scan_identifier(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && ((text[n] >= 'A' && text[n] <= 'Z') || (text[n] >= '0' && text[n] <= '9'))) ++n;
  return text.substr(0, n);
}

std::set<std::string> scan_fpu_helpers(std::string_view cpu_h) {
  static constexpr std::string_view kMark = "void FPU_";
  std::set<std::string> names;
  // Each search starts one past the previous match, so every occurrence of the mark is visited.
  for (std::size_t at = cpu_h.find(kMark); at != std::string_view::npos; at = cpu_h.find(kMark, at + 1)) {
    const std::string_view rest = cpu_h.substr(at + kMark.size());
    const std::string_view name = scan_identifier(rest);
    // The name must be followed directly by '('. "void FPU_FADD(" gives FADD, but "void FPU_Fadd("
    // stops at "F" and is skipped, as is "void FPU_X (" with its space.
    if (!name.empty() && rest.size() > name.size() && rest[name.size()] == '(') names.emplace(name);
  }
  return names;
}

std::map<std::string, std::size_t> scan_fpu_arity(std::string_view cpu_h) {
  static constexpr std::string_view kMark = "void FPU_";
  std::map<std::string, std::size_t> arity;
  for (std::size_t at = cpu_h.find(kMark); at != std::string_view::npos; at = cpu_h.find(kMark, at + 1)) {
    const std::string_view rest = cpu_h.substr(at + kMark.size());
    const std::string_view name = scan_identifier(rest);
    if (name.empty() || rest.size() <= name.size() || rest[name.size()] != '(') continue;
    const std::string_view tail = rest.substr(name.size() + 1);
    const std::size_t close = tail.find(')');
    if (close == std::string_view::npos) continue;
    std::string_view params = tail.substr(0, close);
    while (!params.empty() && std::isspace(static_cast<unsigned char>(params.front()))) params.remove_prefix(1);
    while (!params.empty() && std::isspace(static_cast<unsigned char>(params.back()))) params.remove_suffix(1);
    std::size_t n = 0;
    // Commas in the trimmed list are counted: "int a, int b" gives 2, while "( void )" and "()"
    // give 0. emplace keeps the first declaration's count when a name repeats.
    if (!params.empty() && params != "void") n = 1 + static_cast<std::size_t>(std::count(params.begin(), params.end(), ','));
    arity.emplace(name, n);
  }
  return arity;
}

fs::path find_runtime_list(const fs::path& runtime_dir, const std::string& version, const std::string& name) {
  // The French version uses the plain list. Any other version takes "<name>_<version>.txt", for
  // example "overrides_pellam_es.txt", when that file exists, and otherwise falls back to
  // "<name>.txt". A status error on the versioned path also falls back.
  if (version != "fr") {
    const fs::path versioned = runtime_dir / (name + "_" + version + ".txt");
    std::error_code ec;
    if (fs::status(versioned, ec).type() != fs::file_type::not_found && !ec) return versioned;
  }
  return runtime_dir / (name + ".txt");
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Hexadecimal, with an optional "0x" and then an optional "+".
std::optional<std::uint32_t> parse_address(std::string_view s) {
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  const auto v = parse_unsigned(s, 0xffffffffu, 16);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

}  // namespace

Result<std::vector<std::uint32_t>> read_address_list(const fs::path& path) {
  std::error_code ec;
  // A missing list, or one whose status cannot be read, is an empty list rather than an error.
  if (fs::status(path, ec).type() == fs::file_type::not_found || ec) return std::vector<std::uint32_t>{};
  auto text = read_file_text(path);
  if (!text) return std::move(text).take_error();
  std::vector<std::uint32_t> out;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // Everything after '#' is dropped, so "0x401000  # start" reads as 0x401000. Any other
    // non-empty line that does not parse fails the whole read.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    const auto a = parse_address(line);
    if (!a) return error(path.string() + " : adresse invalide « " + std::string(line) + " »");
    out.push_back(*a);
  }
  return out;
}

Status write_output_file(const fs::path& out_dir, const std::string& file_name, const std::string& content) {
  return write_file(out_dir / file_name, content);
}

namespace {

Status create_output_folder(const fs::path& out_dir) {
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (ec) return error(out_dir.string() + " : " + ec.message());
  // create_directories succeeds on an existing folder. This check then rejects a path that exists
  // but is not a directory.
  if (!fs::is_directory(out_dir, ec)) return error(file_error(out_dir, ENOTDIR));
  return {};
}

Status read_list_into(const fs::path& runtime_dir, const std::string& version, const std::string& name,
                      std::set<std::uint32_t>& into) {
  auto list = read_address_list(find_runtime_list(runtime_dir, version, name));
  if (!list) return std::move(list).take_error();
  // Adds to `into` instead of replacing it, so duplicate addresses collapse.
  into.insert(list->begin(), list->end());
  return {};
}

}  // namespace

Result<std::string> run_recompile(Recompiler& rc, const fs::path& runtime_dir, const fs::path& out_dir,
                                  const std::string& module, const std::string& prefix,
                                  const std::string& version) {
  rc.prefix = prefix;

  auto cpu_h = read_file_text(runtime_dir / "cpu.h");
  if (!cpu_h) return std::move(cpu_h).take_error();
  rc.fpu_helpers = scan_fpu_helpers(*cpu_h);
  rc.fpu_arity = scan_fpu_arity(*cpu_h);

  std::set<std::uint32_t> overrides;
  if (auto st = read_list_into(runtime_dir, version, "overrides_" + module, overrides); !st)
    return std::move(st).take_error();
  rc.overrides.insert(overrides.begin(), overrides.end());
  if (auto st = read_list_into(runtime_dir, version, "attentes_" + module, rc.listed_wait_loops); !st)
    return std::move(st).take_error();

  // Fills rc.functions, which every later step reads; the lists above must already be in place.
  discover_functions(rc);

  // The folder is created only after cpu.h and both lists have been read, so a failure there
  // leaves no folder behind.
  if (auto st = create_output_folder(out_dir); !st) return std::move(st).take_error();

  // Sorting makes the file split, the header and the function table follow address order, whatever
  // order the unordered set iterates in.
  std::vector<std::uint32_t> sorted(rc.functions.begin(), rc.functions.end());
  std::sort(sorted.begin(), sorted.end());

  if (auto st = write_output_file(out_dir, header_file_name(module), header_text(rc, module, sorted)); !st)
    return std::move(st).take_error();
  // Each numbered file is translated into one reused buffer and written
  // before the next, so the run never holds more than one file's text.
  std::string text;
  for (std::size_t start = 0; start < sorted.size(); start += kFunctionsPerFile) {
    const std::size_t stop = std::min(sorted.size(), start + kFunctionsPerFile);
    text.clear();
    c_file_head(text, module);
    for (std::size_t i = start; i < stop; ++i) {
      append_function(rc, sorted[i], text);
      text += "\n\n";
    }
    // With N functions per file, file 0 holds sorted[0..N-1] and file 1 starts at N. The last file
    // may be shorter.
    if (auto st = write_output_file(out_dir, c_file_name(module, start / kFunctionsPerFile), text); !st)
      return std::move(st).take_error();
  }
  // The table and report come after every function is translated, so they see the wait loops that
  // translation added.
  if (auto st = write_output_file(out_dir, module + "_fntable.c", fntable_text(rc, module, sorted)); !st)
    return std::move(st).take_error();
  std::string report;
  for (const auto& line : report_lines(rc, sorted.size())) report += line + "\n";
  if (auto st = write_output_file(out_dir, "rapport.txt", report); !st) return std::move(st).take_error();

  return summary_text(rc, sorted.size());
}

}  // namespace vxr
