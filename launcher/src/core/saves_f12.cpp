// F12-menu save files: validation, listing, state export and thumbnail.
#include "saves_f12.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "plat_file.h"
#include "plat_text.h"
#include "saves_files.h"
#include "settings.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// Little-endian u32; the caller keeps at + 4 within the span.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The eight bytes are gathered unsigned and then cast, so a set top bit gives a negative stamp.
std::int64_t i64_at(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
  return static_cast<std::int64_t>(v);
}

// Case-sensitive "partie-" prefix and ".sav" suffix; the length check lets "partie-.sav", with
// nothing between them, pass.
bool has_save_name(const std::string& name) {
  constexpr std::string_view prefix = "partie-";
  constexpr std::string_view suffix = ".sav";
  return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

}  // namespace

std::optional<fs::path> f12_saves_dir_in(const std::optional<fs::path>& config, std::string_view code) {
  if (!config) return std::nullopt;
  fs::path dir = *config / "parties";
  // French saves sit directly in "parties"; any other code gets its own subfolder, e.g. "de" gives
  // parties/de.
  if (code != "fr") dir /= std::string(code);
  return dir;
}

std::optional<fs::path> f12_saves_dir(std::string_view code) { return f12_saves_dir_in(config_dir(), code); }

std::optional<F12SaveEntry> parse_save_header(std::span<const std::uint8_t> h) {
  if (h.size() < kF12HeaderSize) return std::nullopt;
  // Checks the magic first, then that the header size, state size and picture width and height at
  // offsets 8, 24, 28 and 32 equal the constants.
  if (std::memcmp(h.data(), "VXRSAVE1", 8) != 0) return std::nullopt;
  if (u32_at(h, 8) != kF12HeaderSize || u32_at(h, 24) != kF12StateSize || u32_at(h, 28) != kF12PictureWidth ||
      u32_at(h, 32) != kF12PictureHeight)
    return std::nullopt;
  const std::uint32_t location = u32_at(h, 12);
  // A location outside 1 to 98 rejects the file; the signed stamp at offset 16 is kept and the
  // path is left empty for the caller to fill.
  if (location < 1 || location > 98) return std::nullopt;
  return F12SaveEntry{{}, i64_at(h, 16), location};
}

std::optional<F12SaveEntry> read_save_header(const fs::directory_entry& entry) {
  // The name filter comes first, so other files in the folder are never opened.
  if (!has_save_name(to_text_lossy(entry.path().filename().string()))) return std::nullopt;
  std::error_code ec;
  const int fd = open_regular_file(entry.path(), ec);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::uint8_t header[kF12HeaderSize];
  // The file must be exactly kF12SaveSize long and the whole header must come in one pread;
  // otherwise none.
  bool ok = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == kF12SaveSize &&
            ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ::close(fd);
  if (!ok) return std::nullopt;
  auto parsed = parse_save_header(header);
  if (parsed) parsed->path = entry.path();
  return parsed;
}

std::vector<F12SaveEntry> list_f12_saves_in(const fs::path& folder) {
  std::vector<F12SaveEntry> list = read_dir_entries(folder, read_save_header);
  std::sort(list.begin(), list.end(), [](const F12SaveEntry& a, const F12SaveEntry& b) {
    // Newest stamp first; equal stamps fall back to descending path so the order is the same on
    // every listing.
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    return a.path > b.path;
  });
  return list;
}

std::vector<F12SaveEntry> list_f12_saves(std::string_view code) {
  const auto dir = f12_saves_dir(code);
  if (!dir) return {};
  return list_f12_saves_in(*dir);
}

FileDone export_save_state(const fs::path& save, const fs::path& dest) {
  std::error_code ec;
  // One byte past the size tells a longer file from a save.
  const auto bytes = read_file_bytes(save, kF12SaveSize + 1, ec);
  // No bytes with file_too_large means the file is longer than a save: it falls to the
  // invalid-save error below instead of a system error.
  if (!bytes && ec != std::errc::file_too_large) return system_error(ec, save);
  if (!bytes || bytes->size() != kF12SaveSize) return fixed_error("fichier de partie invalide", "invalid save file");
  const std::span<const std::uint8_t> state(bytes->data() + kF12StateOffset, kF12StateSize);
  // A write failure is reported against the destination's folder.
  if (auto wec = replace_file(dest, state)) return system_error(wec, dest.parent_path());
  return std::monostate{};
}

FileResult<std::uint32_t> play_f12_save(const fs::path& saves_dir, const fs::path& save) {
  std::error_code ec;
  fs::create_directories(saves_dir, ec);
  // The state always goes into slot 97, replacing what was there; a failure is tied to the F12
  // save by error_about.
  const FileDone done = export_save_state(save, saves_dir / save_file_name(kOtherSaveSlot));
  if (file_failed(done)) return error_about(save, std::get<FileError>(done));
  return kOtherSaveSlot;
}

std::optional<RgbaImage> thumbnail_from_bytes(std::span<const std::uint8_t> file) {
  // Only a file of exactly the save's size is drawn.
  if (file.size() != kF12SaveSize) return std::nullopt;
  RgbaImage img;
  img.width = kF12PictureWidth;
  img.height = kF12PictureHeight;
  img.pixels.resize(img.width * img.height * 4);
  const std::uint8_t* palette = file.data() + kF12PaletteOffset;
  const std::uint8_t* indices = file.data() + kF12PictureOffset;
  for (std::size_t i = 0; i < img.width * img.height; ++i) {
    // Each picture byte indexes a palette of three-byte RGB entries: index 2 reads palette bytes 6
    // to 8; alpha is always 255.
    const std::uint8_t* rgb = palette + 3 * static_cast<std::size_t>(indices[i]);
    img.pixels[4 * i] = rgb[0];
    img.pixels[4 * i + 1] = rgb[1];
    img.pixels[4 * i + 2] = rgb[2];
    img.pixels[4 * i + 3] = 255;
  }
  return img;
}

std::optional<RgbaImage> save_thumbnail_rgba(const fs::path& save) {
  // Reads at most kF12SaveSize bytes; what comes back must still be exactly that size for a
  // picture.
  const auto bytes = read_file_bytes(save, kF12SaveSize);
  if (!bytes) return std::nullopt;
  return thumbnail_from_bytes(*bytes);
}

}  // namespace vxl
