// Writing files, for both programs: every file they write whole goes through
// here, and so does every flush to disk. A file replaced at once (a reader
// meets the old file or the new one, never a cut), a file copied into place
// the same way, a record created in one step under a name nobody holds, and
// the plain output files of the recompiler. Failures are the system's error
// as a std::error_code (std::errc::io_error for a write that writes
// nothing), for the caller to word in its own messages.
//
// One rule for every name written: each file this writer makes, temporaries
// and copies included, is created by one exclusive open that follows no link
// (O_CREAT|O_EXCL|O_NOFOLLOW), so nothing is ever written through a link
// someone put at a name; and a failure removes only what the call itself
// made. A link at a target is dealt with by each writer as it says below.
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
// launcher removes those of processes that no longer run. A temporary name
// that something already holds (a leftover, a link, a folder) is passed
// over and left as it is.

// A fresh such name beside `target` for this process.
std::filesystem::path temp_name_beside(const std::filesystem::path& target);

// The process id in a temporary's name; none for any other name. With `of`,
// only a temporary of the file or folder named `of`.
std::optional<long> temp_owner(std::string_view name, std::string_view of = {});

// ---- Writing and flushing --------------------------------------------------

enum class Flush : bool { No, Yes };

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
// a name of this writer's own beside it (temp_name_beside), flushed, renamed
// over the target, and the folder flushed too. A link at the target is
// replaced itself, never written through (the permissions of the file it
// points at carry over, as an existing target's do). A folder at the target
// is std::errc::is_a_directory and stays. On a failure before the rename the
// temporary is removed and the target is as it was. The system's error, else
// none; one from flushing the folder comes after the rename: the new file is
// in place but may not outlive a power cut. With Flush::No nothing is
// flushed (a file only read while this process runs). The launcher's
// replace_file() sweeps dead temporaries first.
std::error_code write_whole(const std::filesystem::path& target, std::string_view bytes,
                            Flush flush = Flush::Yes);

// Renames the finished file `tmp` to `target` (over it with `replace`, a
// link there replaced itself; with it false anything at the target, a link
// included, is an error, std::errc::file_exists, and is left alone), then
// flushes the folder. A failed rename removes `tmp`.
std::error_code move_into_place(const std::filesystem::path& tmp, const std::filesystem::path& target,
                                bool replace);

// Renames a file or a folder without ever replacing what is at `to`
// (fails with file_exists instead, a link at `to` included). Where the
// system has no such rename (renameat2 refused), the name is claimed first:
// by a hard link for a file, by an empty folder for a folder.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// rename_no_replace, then the folder of `to` flushed: the error of either;
// one from the flush comes after the rename (`to` is in place but may not
// outlive a power cut).
std::error_code move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `to` (a link itself, not what it points at) the access and
// modification times of `from`, nanoseconds included.
std::error_code copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies `src` (a regular file) to the new file `to`, with the source's
// permissions, access and modification times (a copy keeps the date its
// source shows), flushed to disk. `to` must be free: anything there (a
// file, a link, a folder) is std::errc::file_exists and stays. Each write's
// own error is kept (a full disk is the system's no_space_on_device, never
// a vague input/output error). On a failure the new `to` is removed.
std::error_code copy_file_flushed(const std::filesystem::path& src, const std::filesystem::path& to);

// Copies `src` to `dst` as copy_file_flushed does, into a temporary beside
// `dst` moved into place (move_into_place: a link at `dst` is replaced
// itself with `replace`, else file_exists). The launcher's copy_into_place()
// sweeps dead temporaries first.
std::error_code copy_whole(const std::filesystem::path& src, const std::filesystem::path& dst, bool replace);

// ---- Records and plain outputs ---------------------------------------------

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

// Writes `bytes` to `path` in place, for outputs no one reads while they are
// made: a new file is created with `mode` (removed again when its writing
// fails), an existing file is emptied and written over. A link at `path`
// (to a file, a folder or nothing) is never written through: the output
// takes the link's place, written beside it and renamed over the link
// itself. A folder at `path` is std::errc::is_a_directory and stays.
std::error_code overwrite_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace vxr
