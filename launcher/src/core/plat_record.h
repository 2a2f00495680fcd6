// The program's own recovery records (a saves change under way, a swap of
// the game's copy): files in folders that other programs can write too, so
// read as input. Each is sealed with a checksum of its text, read only when
// it is a regular file (never through a link), and one that is not as the
// program writes it is set aside under a name that says so.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vxl {

// "<header> <crc32 in 8 hex digits>\n" then the body: the checksum covers
// the body, the header line names the record's kind and version.
std::string seal_record(std::string_view header, std::string_view body);

// The body of a sealed record of that header; none when the header differs
// or the checksum does not match (a damaged or cut record).
std::optional<std::string_view> unseal_record(std::string_view text, std::string_view header);

// A record as found on the disk.
struct RecordFound {
  enum class Kind {
    Absent,      // nothing at the name
    Text,        // a regular file, read whole
    Foreign,     // a link, a folder, a FIFO…, or past the cap: not the program's
    Unreadable,  // a regular file that could not be read (left as it is)
  } kind = Kind::Absent;
  std::string text;
};
RecordFound read_record(const std::filesystem::path& record, std::size_t cap);

// Moves the record (whatever it is: a link is moved, not followed) aside to
// "<name>.damaged-<local date and time>", with "-2", "-3"… when that name is
// taken, so that no set-aside record replaces another; the folder is flushed
// (a failed flush is not told: the record is aside either way). The new
// path; none when it could not be moved, with the reason in `why` when given.
std::optional<std::filesystem::path> set_record_aside(const std::filesystem::path& record,
                                                      std::error_code* why = nullptr);

// Whether the name is that of a record set aside.
bool is_record_set_aside(std::string_view name);

}  // namespace vxl
