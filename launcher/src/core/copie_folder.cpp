// Import from a folder: the game folder's tree copied file by file.
#include <sys/stat.h>

#include <variant>

#include "copie_detail.h"
#include "file_write.h"
#include "plat_file.h"

namespace fs = std::filesystem;

namespace vxl::copie {
namespace {

ImportError not_copyable(const fs::path& p) {
  return ImportError::io("not a regular file or folder (a device, pipe or socket cannot be copied): " +
                         p.string());
}

// What one listing entry is, by its own type; a link counts as a file but
// one that leads to a folder is refused rather than followed.
enum class Kind { Dir, File };

// The kind of the entry, or why it cannot be copied.
std::variant<Kind, ImportError> classify(const fs::directory_entry& e) {
  std::error_code ec;
  fs::file_status own = e.symlink_status(ec);
  if (ec) return ImportError::io(e.path().string() + ": " + ec.message());
  if (fs::is_directory(own)) return Kind::Dir;
  fs::file_status target = fs::is_symlink(own) ? e.status(ec) : own;
  if (ec) return ImportError::io(e.path().string() + ": " + ec.message());
  if (fs::is_directory(target))
    return ImportError::io("a link to a folder is not followed: " + e.path().string());
  if (!fs::is_regular_file(target)) return not_copyable(e.path());
  return Kind::File;
}

// Calls `each` with every entry of `dir` and its kind until one gives an
// error: that error, else the folder's own listing error.
std::optional<ImportError> for_each_entry(
    const fs::path& dir, const std::function<std::optional<ImportError>(const fs::directory_entry&, Kind)>& each) {
  std::optional<ImportError> err;
  const std::error_code ec = for_each_dir_entry(dir, [&](const fs::directory_entry& e) {
    auto kind = classify(e);
    if (auto* refused = std::get_if<ImportError>(&kind))
      err = std::move(*refused);
    else
      err = each(e, std::get<Kind>(kind));
    return !err;
  });
  if (err) return err;
  if (ec) return ImportError::io(dir.string() + ": " + ec.message());
  return std::nullopt;
}

std::optional<ImportError> total_size(const fs::path& dir, std::uint64_t& total) {
  return for_each_entry(dir, [&](const fs::directory_entry& e, Kind kind) -> std::optional<ImportError> {
    if (kind == Kind::Dir) return total_size(e.path(), total);
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(e.path(), ec);
    if (ec) return ImportError::io(e.path().string() + ": " + ec.message());
    total += n;
    return std::nullopt;
  });
}

// Copies one file's bytes in the kernel where it can, else through a buffer.
std::optional<ImportError> copy_file_bytes(const fs::path& from, const fs::path& to, std::uint64_t& copied) {
  // The entry may have been swapped for a pipe since it was listed: the
  // open neither waits on it nor lets it through.
  std::error_code ec;
  Fd in(open_regular_file(from, ec));
  if (ec == std::errc::not_supported) return not_copyable(from);
  if (!in.ok()) return io_errno(from.string(), ec.value());
  Fd out = create_output(to);
  if (!out.ok()) return io_errno(to.string(), errno);
  copied = 0;
  bool kernel = true;
  for (;;) {
    ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kChunk * 16, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                          errno == EPERM)) {
        kernel = false;
        break;
      }
      return io_errno(to.string(), errno);
    }
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
  }
  if (!kernel) {
    std::vector<char> buf(kChunk);
    for (;;) {
      ssize_t n = ::read(in.get(), buf.data(), buf.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return io_errno(from.string(), errno);
      }
      if (n == 0) break;
      if (auto wec = vxr::write_all(out.get(), buf.data(), static_cast<std::size_t>(n)))
        return io_errno(to.string(), wec.value());
      copied += static_cast<std::uint64_t>(n);
    }
  }
  if (out.close_checked() != 0) return io_errno(to.string(), errno);
  return std::nullopt;
}

std::optional<ImportError> copy_dir_with_progress(const fs::path& from, const fs::path& to, Progress& progress) {
  if (auto err = make_dirs(to)) return err;
  return for_each_entry(from, [&](const fs::directory_entry& e, Kind kind) -> std::optional<ImportError> {
    const fs::path name = e.path().filename();
    if (kind == Kind::Dir) return copy_dir_with_progress(e.path(), to / name, progress);
    progress.announce(name.string());
    std::uint64_t copied = 0;
    if (auto err = copy_file_bytes(e.path(), to / name, copied)) return err;
    progress.done += copied;
    return std::nullopt;
  });
}

}  // namespace

std::optional<ImportError> import_folder(const fs::path& source, const fs::path& dest, const CopyProgress& cb) {
  Progress progress{cb};
  // The whole tree is looked at before anything is written, so a pipe or a
  // device deep inside fails the import at once.
  if (auto err = total_size(source, progress.total)) return err;
  return copy_dir_with_progress(source, dest, progress);
}

}  // namespace vxl::copie
