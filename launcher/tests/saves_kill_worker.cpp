// Runs one save action on a folder so that a test can kill it midway:
//   saves_kill_worker delete <dir> <slot>
//   saves_kill_worker import <dir> <file>
// Writes "R" on standard output right before the action starts and "D" right
// after it ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "saves.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s delete|import DIR SLOT|FILE\n", argv[0]);
    return 2;
  }
  const std::string op = argv[1];
  if (::write(1, "R", 1) != 1) return 2;
  if (op == "delete") {
    const auto r = vxl::delete_save(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    if (::write(1, "D", 1) != 1) return 2;
    if (vxl::file_failed(r)) {
      std::fprintf(stderr, "%s\n", vxl::file_error_text(r).c_str());
      return 1;
    }
    return 0;
  }
  if (op == "import") {
    const auto r = vxl::import_save(argv[2], argv[3]);
    if (::write(1, "D", 1) != 1) return 2;
    if (vxl::file_failed(r)) {
      std::fprintf(stderr, "%s\n", vxl::file_error_text(r).c_str());
      return 1;
    }
    return 0;
  }
  return 2;
}
