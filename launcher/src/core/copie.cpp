// Recognising the form of the player's copy and the checks every reader
// shares.
#include "copie.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "copie_detail.h"
#include "plat_file.h"
#include "recomp/version.h"

namespace fs = std::filesystem;

namespace vxl {

// A name that passes stays a single component under its folder: the dot entries and every
// separator, drive colon and NUL are refused.
bool safe_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == ':' || c == '\\' || c == '\0') return false;
  }
  return true;
}

// Tries the folder itself before its PELLAM sub-folder, matching both names without regard to
// case; a PELLAM.EXE that is not a regular file does not count.
std::optional<fs::path> find_game_folder(const fs::path& folder) {
  if (auto exe = vxr::find_file_nocase_opt(folder, "PELLAM.EXE"); exe && is_regular(*exe)) return folder;
  if (auto sub = vxr::find_file_nocase_opt(folder, "PELLAM")) {
    if (auto exe = vxr::find_file_nocase_opt(*sub, "PELLAM.EXE"); exe && is_regular(*exe)) return *sub;
  }
  return std::nullopt;
}

ImportError import_io_error(const std::error_code& ec) { return ImportError::io(ec.message()); }

namespace copie {

// Copies valid UTF-8 sequences unchanged and writes U+FFFD for each byte that starts no valid
// sequence, then goes on at the next byte. For example, "A\xC3" gives A and one replacement, since
// that two-byte lead has nothing after it.
std::string utf8_lossy(std::string_view s) {
  static constexpr const char* kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    }
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (ok) {
      // Overlong forms, surrogates and values past U+10FFFF are invalid.
      if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
          (cp >= 0xD800 && cp <= 0xDFFF))
        ok = false;
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      // Only the lead byte is consumed, so the bytes after a broken sequence are read again as
      // possible leads.
      ++i;
    }
  }
  return out;
}

// True when `inner` is `outer` or lies below it, both made canonical as far
// as they exist.
static bool is_within(const fs::path& inner, const fs::path& outer) {
  std::error_code ec1, ec2;
  fs::path a = fs::weakly_canonical(fs::absolute(inner, ec1), ec1);
  fs::path b = fs::weakly_canonical(fs::absolute(outer, ec2), ec2);
  // A path that cannot be resolved counts as not within.
  if (ec1 || ec2) return false;
  // Compares component by component, so /a/bc is not within /a/b, which a plain string prefix test
  // would accept.
  auto ai = a.begin(), bi = b.begin();
  for (; bi != b.end(); ++ai, ++bi) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

}  // namespace copie

std::optional<ImportError> import_game_copy(const fs::path& source, const fs::path& destination,
                                            const CopyProgress& progress) {
  using namespace copie;
  std::error_code ec;
  if (fs::is_directory(source, ec)) {
    auto game = find_game_folder(source);
    if (!game)
      return ImportError::wrong_input("No PELLAM.EXE in this folder or in its PELLAM folder: " + source.string());
    // Copying into a folder inside the copy would copy the copy without end.
    if (is_within(destination, *game))
      return ImportError::wrong_input("The data folder lies inside the copy of the game (" + game->string() +
                                      "): pick a data folder outside it.");
    return import_folder(*game, destination, progress);
  }

  // Only a regular file is opened: a FIFO would wait for a writer for ever,
  // a device or socket is no copy of the CD.
  const ImportError not_a_copy = ImportError::wrong_input(
      "This file is neither a CD image (.iso) nor a .zip. Give the .iso of the CD, a .zip of the CD, or the "
      "CD's folder.");
  Fd fd(open_regular_file(source, ec));
  // This error code gives the not-a-copy answer instead of an I/O error.
  if (ec == std::errc::not_supported) return not_a_copy;
  if (!fd.ok()) return io_errno(source.string(), ec.value());
  std::array<unsigned char, 6> head{};
  // The zip test comes first and needs only the four bytes of the local-header signature at the
  // start.
  if (pread_all(fd.get(), head.data(), 4, 0) && std::memcmp(head.data(), "PK\x03\x04", 4) == 0)
    return import_zip(fd.get(), destination, progress);

  struct Probe {
    std::uint64_t offset;
    std::uint32_t sector_size, data_offset;
  };
  // Each probe looks for the ISO 9660 primary volume descriptor (type 1, then CD001) in sector 16:
  // 16 × 2048 = 32768 for plain images, and 16 × 2352 plus 16 or 24 for raw 2352-byte sectors
  // whose data starts 16 or 24 bytes in.
  static constexpr Probe kProbes[] = {{32768, 2048, 0}, {37648, 2352, 16}, {37656, 2352, 24}};
  for (const Probe& p : kProbes) {
    if (pread_all(fd.get(), head.data(), 6, p.offset) && head[0] == 1 &&
        std::memcmp(head.data() + 1, "CD001", 5) == 0)
      return import_iso(fd.get(), p.sector_size, p.data_offset, destination, progress);
  }
  return not_a_copy;
}

}  // namespace vxl
