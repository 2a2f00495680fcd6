// Whether a reader opens a FIFO, told without hanging the test: the reader
// runs on a thread of its own while the probe keeps trying the FIFO's write
// end without blocking. That open succeeds only while a reader holds the
// FIFO open (or waits in its open), and closing it again hands a waiting
// reader an end of file, so a faulty reader ends and the test fails
// instead of waiting for ever. A reader that replaces the FIFO with a
// regular file (an index made afresh) has not opened it: only an open FIFO
// counts.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace vxl_test {

inline bool opens_fifo(const std::filesystem::path& fifo, const std::function<void()>& read) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    read();
    done = true;
  });
  bool opened = false;
  while (!done) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) opened = true;
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reader.join();
  return opened;
}

}  // namespace vxl_test
