// What the fuzz targets share: a scratch folder of their own for readers
// that take a path, and whole-file writes into it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vxr_fuzz {

namespace fs = std::filesystem;

// A folder for this process (under TMPDIR, else /dev/shm, else /tmp),
// emptied at exit.
inline const fs::path& scratch() {
  struct Dir {
    fs::path path;
    Dir() {
      // A memory file system where there is one: the writers flush every
      // file they replace to disk, which would slow each run to a crawl.
      const char* tmp = std::getenv("TMPDIR");
      std::error_code ec;
      const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
      path = base / ("vxr-fuzz-" + std::to_string(::getpid()));
      fs::remove_all(path);
      fs::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Dir dir;
  return dir.path;
}

inline void write_file(const fs::path& p, const std::uint8_t* data, std::size_t size) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Fails the run (libFuzzer reports it with the input) when a property does
// not hold.
#define VXR_FUZZ_CHECK(cond)                                                   \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

}  // namespace vxr_fuzz
