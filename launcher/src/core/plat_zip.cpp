// Zipping a folder's content: zip, else Python's zipfile module. Both run
// with their output captured, so their complaints reach the log and the
// result line, not the launcher's own standard error.
#include "plat_zip.h"

#include <string>

#include "i18n_reason.h"
#include "plat_file.h"
#include "plat_process.h"
#include "plat_system.h"
#include "plat_text.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

// Runs the program; none when it succeeded, else its complaint: every line
// it wrote on its error output (else on its output) is read for a system
// reason, worded for the window (zip names the reason first and ends with
// its own summary; Python's error comes after its traceback); the log keeps
// its last line. Without a line, how it ended.
std::optional<SystemWhy> run_for_zip(const Command& c, std::vector<std::string>& output) {
  auto ran = capture_process_code(c);
  if (auto* e = std::get_if<std::error_code>(&ran))
    return SystemWhy{c.program + " : " + e->message(), program_start_said(c.program, *e)};
  const Captured& r = std::get<Captured>(ran);
  std::vector<std::string> out_lines, err_lines;
  for (const std::string* text : {&r.out, &r.err}) {
    const std::string lossy = to_text_lossy(*text);
    std::size_t start = 0;
    while (start <= lossy.size()) {
      const std::size_t end = lossy.find('\n', start);
      const std::string line(trim_ws(std::string_view(lossy).substr(start, end == std::string::npos ? end : end - start)));
      if (!line.empty()) {
        output.push_back(c.program + " : " + line);
        (text == &r.err ? err_lines : out_lines).push_back(line);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (r.status && r.status->success()) return std::nullopt;
  const std::vector<std::string>& complaint = err_lines.empty() ? out_lines : err_lines;
  if (auto said = complaint_said(complaint))
    return SystemWhy{c.program + " : " + complaint.back(), Said().about(c.program).then(*said)};
  if (r.status && r.status->exited)
    return SystemWhy{c.program + " : code " + std::to_string(r.status->code),
                     program_code_said(c.program, r.status->code)};
  return SystemWhy{c.program, Said().value(c.program)};
}

SystemWhy path_why(const fs::path& path, const std::error_code& ec) {
  return {path.string() + " : " + ec.message(), Said().about(path.string()).then(reason_said(ec))};
}

}  // namespace

std::optional<ZipFailure> zip_dir(const fs::path& folder, const fs::path& zip_in) {
  ZipFailure failure;
  const auto fail = [&](const SystemWhy& why) {
    failure.reason = why.text;
    failure.said = why.said;
    return failure;
  };
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return fail(path_why(folder, std::make_error_code(std::errc::no_such_file_or_directory)));
  // The programs run inside `folder`: a relative zip path would land there.
  const fs::path zip = fs::absolute(zip_in, ec);
  if (ec) return fail(path_why(zip_in, ec));
  fs::remove(zip, ec);

  Command c;
  c.program = "zip";
  c.args = {"-r", "-q", zip.native(), "."};
  c.cwd = folder;
  auto why = run_for_zip(c, failure.output);
  if (why) {
    Command py;
    py.program = "python3";
    py.args = {"-m", "zipfile", "-c", zip.native()};
    for_each_dir_entry(folder, [&](const fs::directory_entry& e) {
      // "./" keeps a name that begins with "-" from reading as an option;
      // the archive stores the bare name either way.
      py.args.push_back("./" + e.path().filename().native());
      return true;
    });
    py.cwd = folder;
    if (auto py_why = run_for_zip(py, failure.output)) {
      why->text += " · " + py_why->text;
      why->said.value(" · ").then(py_why->said);
    } else {
      why.reset();
    }
  }
  if (!why && fs::is_regular_file(zip, ec)) return std::nullopt;
  return fail(why ? *why : path_why(zip, std::make_error_code(std::errc::no_such_file_or_directory)));
}

}  // namespace vxl
