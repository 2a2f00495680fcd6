// Writing files, for both programs: every file they write whole goes through
// here, and so does every flush to disk. A file replaced at once (a reader
// meets the old file or the new one, never a cut), a file copied into place
// the same way, a record created in one step under a name nobody holds, and
// the plain output files of the recompiler. Failures are the system's error
// as a std::error_code (std::errc::io_error for a write that writes
// nothing), for the caller to word in its own messages.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace vxr {

// errno as an error code.
std::error_code errno_code();

// Whether something holds the name, a link (even a dangling one) as itself.
bool exists_no_follow(const std::filesystem::path& p);

// ---- Temporaries -----------------------------------------------------------

// Files and folders under construction sit beside their final name under a
// hidden name of their maker's own: "." + name + ".tmp-<process id>-<n>",
// n counted by the process. A maker that is killed leaves them behind; the
// launcher removes those of processes that no longer run.

// A fresh such name beside `target` for this process.
std::filesystem::path temp_name_beside(const std::filesystem::path& target);

// The process id in a temporary's name; none for any other name. With `of`,
// only a temporary of the file or folder named `of`.
std::optional<long> temp_owner(std::string_view name, std::string_view of = {});

// ---- Writing and flushing --------------------------------------------------

// Writes all of the bytes to `fd`, again after an interruption or a short
// write.
std::error_code write_all(int fd, const void* data, std::size_t size);
inline std::error_code write_all(int fd, std::string_view bytes) {
  return write_all(fd, bytes.data(), bytes.size());
}

// Flushes the folder's entries (names made, renamed, removed) to disk; a file
// system that cannot flush a folder needs not, and is no error.
std::error_code sync_folder(const std::filesystem::path& folder);
// Flushes a file's content to disk, never through a link; the same leniency.
std::error_code sync_file(const std::filesystem::path& file);

// ---- Whole files -----------------------------------------------------------

// Replaces `target` with a file holding `bytes`, all at once: written under
// a name of this writer's own beside it (temp_name_beside; a name taken by
// a leftover is passed over), flushed, renamed over the target, and the
// folder flushed too. An existing target's permissions carry over. On a
// failure before the rename the temporary is removed and the target is as
// it was. The system's error, else none; one from flushing the folder comes
// after the rename: the new file is in place but may not outlive a power
// cut. The launcher's replace_file() sweeps dead temporaries first.
std::error_code write_whole(const std::filesystem::path& target, std::string_view bytes);

// Renames the finished file `tmp` to `target` (over it with `replace`; with
// it false an existing target is an error, std::errc::file_exists, and is
// left alone), then flushes the folder. A failed rename removes `tmp`.
std::error_code move_into_place(const std::filesystem::path& tmp, const std::filesystem::path& target,
                                bool replace);

// Renames a file or a folder without ever replacing what is at `to`
// (fails with file_exists instead).
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `to` the access and modification times of `from`, nanoseconds
// included: a copy keeps the date its source shows.
std::error_code copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies `src` (a regular file) to the new file `to`, with the source's
// permissions and modification time, flushed to disk. Each write's own
// error is kept (a full disk is the system's no_space_on_device, never a
// vague input/output error). On a failure `to` is removed.
std::error_code copy_file_flushed(const std::filesystem::path& src, const std::filesystem::path& to);

// Copies `src` to `dst` through a flushed temporary beside it
// (copy_file_flushed) moved into place (move_into_place). The launcher's
// copy_into_place() sweeps dead temporaries first.
std::error_code copy_whole(const std::filesystem::path& src, const std::filesystem::path& dst, bool replace);

// ---- Records and plain outputs ---------------------------------------------

enum class Flush : bool { No, Yes };

// Creates the file `path` holding `bytes`, only when nothing holds the name
// (a link included: std::errc::file_exists, and what is there stays), so
// the name is then this writer's own; flushed when asked. On a failure
// after the creation the file is removed.
std::error_code create_new_file(const std::filesystem::path& path, std::string_view bytes, Flush flush);

// Creates the file `path` empty on the same terms (nothing may hold the
// name, a link included) and returns it open for appending and reading,
// close-on-exec; -1 with `ec` set on a failure. A log: handed to a child as
// its output, whose writes always land at the end, and read back by this
// process with pread() at its own offset (a plain read would move the
// offset the child shares).
int create_new_log(const std::filesystem::path& path, std::error_code& ec);

// Writes `bytes` to `path` in place, created with `mode` or emptied first:
// for outputs no one reads while they are made.
std::error_code overwrite_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace vxr
