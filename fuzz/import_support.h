// The import readers take an open file: the input goes into an in-memory
// file, the copy into a folder that is emptied after each run.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include "copie_detail.h"
#include "fuzz_support.h"

namespace vxr_fuzz {

// Runs `reader(fd, destination, progress)` on the input and checks that
// nothing was written outside the destination.
template <class Reader>
void import_from_memory(const std::uint8_t* data, std::size_t size, Reader&& reader) {
  const int fd = ::memfd_create("image", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  const fs::path dest = scratch() / "out";
  std::error_code ec;
  fs::remove_all(dest, ec);
  (void)reader(fd, dest, [&](const std::string& name, float fraction) {
    VXR_FUZZ_CHECK(!name.empty());
    VXR_FUZZ_CHECK(fraction >= 0 && fraction <= 1);
  });
  ::close(fd);
  // Everything the reader made lies in the destination.
  for (const auto& e : fs::directory_iterator(scratch())) VXR_FUZZ_CHECK(e.path().filename() == "out");
  fs::remove_all(dest, ec);
}

}  // namespace vxr_fuzz
