// Sealing, reading and setting aside the program's recovery records.
#include "plat_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "plat_file.h"
#include "plat_time.h"
#include "saves_files.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// Sits between the record's name and its time stamp; is_record_set_aside looks for it anywhere in
// a name.
constexpr std::string_view kAsideMark = ".damaged-";

// Eight lowercase hex digits of the body's CRC-32, masked to 32 bits since uLong may be wider;
// unseal_record compares them as text, so both sides must come from here.
std::string crc_hex(std::string_view body) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc & 0xFFFFFFFFul));
  return hex;
}

}  // namespace

std::string seal_record(std::string_view header, std::string_view body) {
  std::string text(header);
  text += ' ';
  text += crc_hex(body);
  text += '\n';
  text += body;
  return text;
}

std::optional<std::string_view> unseal_record(std::string_view text, std::string_view header) {
  const std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return std::nullopt;
  const std::string_view first = text.substr(0, nl), body = text.substr(nl + 1);
  // The first line must be the header, one space and 8 hex digits: for a 6-byte header, exactly 15
  // bytes before the line feed, else no checksum is even computed.
  if (first.size() != header.size() + 9 || !first.starts_with(header) || first[header.size()] != ' ')
    return std::nullopt;
  if (first.substr(header.size() + 1) != crc_hex(body)) return std::nullopt;
  return body;
}

RecordFound read_record(const fs::path& record, std::size_t cap) {
  struct stat st {};
  // lstat, so a link at the name counts as Foreign rather than being followed; a missing name is
  // Absent, any other failure Unreadable.
  if (::lstat(record.c_str(), &st) != 0)
    return {errno == ENOENT ? RecordFound::Kind::Absent : RecordFound::Kind::Unreadable, {}};
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > cap)
    return {RecordFound::Kind::Foreign, {}};
  // Not through a link put in its place meanwhile, nor waiting on a FIFO.
  const int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {errno == ELOOP ? RecordFound::Kind::Foreign : RecordFound::Kind::Unreadable, {}};
  RecordFound found{RecordFound::Kind::Text, {}};
  struct stat opened {};
  // Checked again on what was actually opened, since the name may have been replaced after lstat.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    found.kind = RecordFound::Kind::Foreign;
  } else {
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        found.kind = RecordFound::Kind::Unreadable;
        break;
      }
      if (n == 0) break;
      found.text.append(buf, static_cast<std::size_t>(n));
      // The file may have grown since lstat; past `cap` the read stops and it counts as Foreign.
      if (found.text.size() > cap) {
        found.kind = RecordFound::Kind::Foreign;
        break;
      }
    }
  }
  ::close(fd);
  // Only a Text result carries bytes; a read cut short leaves none behind.
  if (found.kind != RecordFound::Kind::Text) found.text.clear();
  return found;
}

std::optional<fs::path> set_record_aside(const fs::path& record, std::error_code* why) {
  const std::string stem =
      record.filename().string() + std::string(kAsideMark) + format_local_time(std::time(nullptr), true);
  // Tries the bare stem, then "-2" up to "-999"; a taken name (file_exists or directory_not_empty)
  // moves on, any other error ends at once with that reason.
  for (int n = 1; n < 1000; ++n) {
    const fs::path aside = record.parent_path() / (n == 1 ? stem : stem + "-" + std::to_string(n));
    const std::error_code ec = rename_no_replace(record, aside);
    if (!ec) {
      // Makes the rename durable; its own failure is not reported.
      sync_folder(record.parent_path());
      return aside;
    }
    if (ec != std::errc::file_exists && ec != std::errc::directory_not_empty) {
      if (why) *why = ec;
      return std::nullopt;
    }
  }
  // All 999 names were taken.
  if (why) *why = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

bool is_record_set_aside(std::string_view name) { return name.find(kAsideMark) != std::string_view::npos; }

}  // namespace vxl
