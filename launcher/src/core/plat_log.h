// The engine's error output kept in a file rather than a pipe, so the game
// never writes into a reader that can die with the window: `pellam.log` of
// a logs folder, the run before kept as `pellam.1.log`, and the file read
// back line by line as it grows. A file grows with one run's output and
// goes at the second start after it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "plat_process.h"

namespace vxl {

inline constexpr std::string_view kGameLogName = "pellam.log";
inline constexpr std::string_view kPreviousGameLogName = "pellam.1.log";

// Creates `folder` when missing, turns its `pellam.log` into `pellam.1.log`
// (the one before goes; a failure is no error), then creates a new empty
// `pellam.log` (create_new_log: nothing may hold the name, a link
// included; another start that made one meanwhile has its file moved on
// too, and its game keeps writing there). The file open for appending and
// reading, close-on-exec, or -1 with the system's error in `ec`.
int open_game_log(const std::filesystem::path& folder, std::error_code& ec);

// A file another process writes, read back from its start as it grows and
// cut into lines (OutputLines). Reads with pread() at its own offset, so the
// offset a writer shares with this descriptor does not move.
class FollowedFile {
 public:
  // Takes the descriptor (open for reading) and closes it at the end; -1:
  // no file, nothing is read.
  explicit FollowedFile(int fd, std::size_t max_line = 64 * 1024);
  ~FollowedFile();
  FollowedFile(FollowedFile&& other) noexcept;
  FollowedFile& operator=(FollowedFile&& other) noexcept;
  FollowedFile(const FollowedFile&) = delete;
  FollowedFile& operator=(const FollowedFile&) = delete;

  // Passes on the lines completed since the last call; a line still
  // without its line feed waits.
  void read_added(const LineSink& line);
  // The writer has ended: what it added last, then its last line even
  // without a line feed.
  void finish(const LineSink& line);

 private:
  int fd_;
  off_t offset_ = 0;
  OutputLines lines_;
};

}  // namespace vxl
