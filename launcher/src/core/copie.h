// Import of the player's copy of the game (a folder, an ISO 9660 image or a
// zip archive) into a plain folder of the game's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vxl {

struct ImportError {
  enum class Kind { WrongInput, Io };
  Kind kind = Kind::Io;
  std::string text;

  static ImportError wrong_input(std::string t) { return {Kind::WrongInput, std::move(t)}; }
  static ImportError io(std::string t) { return {Kind::Io, std::move(t)}; }
  bool operator==(const ImportError&) const = default;
};

// Called before each file is written: its name and the bytes already written
// over the bytes to write (the total counts as 1 when it is 0).
using CopyProgress = std::function<void(const std::string& name, float fraction)>;

// Not empty, not "." or "..", and none of "/", ":", "\" or NUL.
bool safe_name(std::string_view name);

// The folder itself when it holds PELLAM.EXE (any case), else its PELLAM
// sub-folder (any case) when that holds it.
std::optional<std::filesystem::path> find_game_folder(const std::filesystem::path& folder);

ImportError import_io_error(const std::error_code& ec);

// Recognises the form of `source` and copies its game folder's content into
// `destination` (created with its parents). Nothing on success.
std::optional<ImportError> import_game_copy(const std::filesystem::path& source,
                                            const std::filesystem::path& destination,
                                            const CopyProgress& progress);

// ---- Pieces of the readers, apart for testing ----

struct IsoDirEntry {
  std::string name;
  std::uint32_t extent = 0;
  std::uint32_t size = 0;
  bool is_dir = false;
  bool operator==(const IsoDirEntry&) const = default;
};

// One ISO 9660 directory record. "." and ".." for the names 0 and 1. An
// unsafe name gives no entry and is stored in `unsafe` (when given).
std::optional<IsoDirEntry> parse_iso_dir_record(const std::uint8_t* data, std::size_t available,
                                                std::optional<std::string>* unsafe = nullptr);

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint32_t local_header_offset = 0;
};

// The folder prefix ("" or "X/") of the shallowest PELLAM.EXE entry; ties
// keep the first listed. None when the archive has none.
std::optional<std::string> zip_game_prefix(const std::vector<ZipEntry>& entries);

// Names strictly longer than the prefix that begin with it (ASCII case
// ignored).
bool in_game_prefix(std::string_view name, std::string_view prefix);

}  // namespace vxl
