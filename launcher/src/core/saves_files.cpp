#include "saves_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "copie_detail.h"
#include "i18n_reason.h"
#include "plat_file.h"
#include "plat_temp.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// A leftover of an earlier launcher that had the same process id can hold
// a temporary name; past this many taken names something else is wrong.
constexpr int kHiddenFolderTries = 100;

std::error_code errno_code() { return std::error_code(errno, std::generic_category()); }

}  // namespace

bool is_no_space(const std::error_code& ec) {
  const std::error_condition c = ec.default_error_condition();
  if (c.category() != std::generic_category()) return false;
  // EFBIG: a write past what the file system (or the process's file size
  // limit) allows; the player's way out is the same, more room elsewhere.
  return c.value() == ENOSPC || c.value() == EDQUOT || c.value() == EFBIG;
}

namespace {

// A full disk is told against the folder the player knows; a full quota
// keeps its own words, the other causes of a full disk read as no space.
Said no_space_said(const std::string& where, const std::error_code& ec) {
  const bool quota = ec.default_error_condition() == std::error_condition(EDQUOT, std::generic_category());
  const std::error_code said = quota ? ec : std::make_error_code(std::errc::no_space_on_device);
  return Said().value(where + " : ").then(reason_said(said));
}

}  // namespace

FileError io_error(const fs::path& path, const std::error_code& ec, const fs::path& where) {
  FileError error{path.string() + " : " + ec.message(), std::nullopt,
                  Said().value(path.string() + " : ").then(reason_said(ec))};
  if (is_no_space(ec)) {
    error.no_space_at = where.string();
    error.said = no_space_said(where.string(), ec);
  }
  return error;
}

FileError io_error(const fs::path& path, const std::error_code& ec) { return io_error(path, ec, path); }

FileError system_error(const std::error_code& ec, const fs::path& where) {
  FileError error = io_error(where, ec);
  error.text = ec.message();
  if (!error.no_space_at) error.said = reason_said(ec);
  return error;
}

FileError fixed_error(std::string_view fr, std::string_view en) {
  return FileError{std::string(fr) + " / " + std::string(en), std::nullopt, Said(fr, en)};
}

FileError error_about(const fs::path& file, FileError error) {
  error.text = file.string() + " : " + error.text;
  if (!error.no_space_at) error.said = Said().value(file.string() + " : ").then(error.said);
  return error;
}

FileResult<fs::path> make_hidden_folder(const fs::path& base, const fs::path& where) {
  std::error_code ec;
  for (int i = 0; i < kHiddenFolderTries; ++i) {
    const fs::path folder = temp_name_beside(base);
    if (fs::create_directory(folder, ec)) return folder;
    if (ec) return io_error(base.parent_path(), ec, where);
  }
  return io_error(base.parent_path(), std::make_error_code(std::errc::file_exists), where);
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return std::error_code(err, std::generic_category());
  // File systems without the flag: the name is claimed first, by a hard link
  // for a file, by an empty folder (which a rename may replace) for a folder.
  struct stat st {};
  if (::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (::mkdir(to.c_str(), 0700) != 0) return errno_code();
    if (::rename(from.c_str(), to.c_str()) != 0) {
      const std::error_code ec = errno_code();
      ::rmdir(to.c_str());
      return ec;
    }
    return {};
  }
  if (::link(from.c_str(), to.c_str()) != 0) return errno_code();
  ::unlink(from.c_str());
  return {};
}

namespace {

std::error_code finish(const fs::path& tmp, const fs::path& dst, bool replace) {
  std::error_code ec;
  if (replace) {
    fs::rename(tmp, dst, ec);
  } else {
    ec = rename_no_replace(tmp, dst);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
  }
  return ec;
}

// The bytes of the open file `in` into a new file `to`. Each write's own
// error is kept: std::filesystem::copy_file turns a write cut short by a full
// disk into a bare input/output error.
std::error_code copy_bytes(int in, const fs::path& from, const fs::path& to, mode_t mode) {
  copie::Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.ok()) return errno_code();
  std::vector<char> buf(copie::kChunk);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_code();
    }
    if (n == 0) break;
    if (!copie::write_all(out.get(), buf.data(), static_cast<std::size_t>(n))) return errno_code();
  }
  // The source's permissions, where the file system keeps them; a copy is
  // not refused for want of them.
  (void)::fchmod(out.get(), mode & 0777);
  // The copy's date is the save's: the card shows it and PLAY resumes on
  // the newest save by it.
  if (auto ec = copy_file_times(from, to)) return ec;
  // On the disk before any name shows it, and before its source may go.
  if (::fsync(out.get()) != 0) return errno_code();
  // A file system that writes late reports a full disk here.
  if (out.close_checked() != 0) return errno_code();
  return {};
}

}  // namespace

std::error_code copy_file_flushed(const fs::path& src, const fs::path& to) {
  std::error_code ec;
  copie::Fd in(open_regular_file(src, ec));
  if (!in.ok()) return ec;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno_code();
  ec = copy_bytes(in.get(), src, to, st.st_mode);
  if (ec) {
    std::error_code ignored;
    fs::remove(to, ignored);
  }
  return ec;
}

std::error_code copy_into_place(const fs::path& src, const fs::path& dst, bool replace) {
  const fs::path folder = dst.parent_path();
  remove_dead_temporaries(folder, dst.filename().string());
  const fs::path tmp = temp_name_beside(dst);
  if (auto ec = copy_file_flushed(src, tmp)) return ec;
  if (auto ec = finish(tmp, dst, replace)) return ec;
  return sync_folder(folder);
}

std::error_code write_into_place(const fs::path& dst, std::span<const std::uint8_t> bytes) {
  return replace_file(dst, bytes);
}

}  // namespace vxl
