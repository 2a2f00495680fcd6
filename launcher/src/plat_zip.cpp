// Zipping a folder's content: zip, else Python's zipfile module.
#include <string>

#include "plat.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

bool run_and_wait(const Command& c) {
  auto started = spawn_process(c);
  auto* child = std::get_if<ChildProcess>(&started);
  if (!child) return false;
  const auto status = child->wait();
  return status && status->success();
}

}  // namespace

bool zip_dir(const fs::path& folder, const fs::path& zip_in) {
  std::error_code ec;
  // The programs run inside `folder`: a relative zip path would land there.
  const fs::path zip = fs::absolute(zip_in, ec);
  if (ec) return false;
  fs::remove(zip, ec);

  Command c;
  c.program = "zip";
  c.args = {"-r", "-q", zip.native(), "."};
  c.cwd = folder;
  c.in = Stdio::Null;
  if (!run_and_wait(c)) {
    Command py;
    py.program = "python3";
    py.args = {"-m", "zipfile", "-c", zip.native()};
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      // "./" keeps a name that begins with "-" from reading as an option;
      // the archive stores the bare name either way.
      py.args.push_back("./" + it->path().filename().native());
    }
    py.cwd = folder;
    py.in = Stdio::Null;
    (void)run_and_wait(py);
  }
  return fs::is_regular_file(zip, ec);
}

}  // namespace vxl
