// The engine's F12-menu save files ("partie-*.sav"): listing, thumbnail and
// the export of their game state into an ordinary save slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "art.h"
#include "saves.h"

namespace vxl {

struct F12SaveEntry {
  std::filesystem::path path;
  std::int64_t stamp = 0;       // seconds since the Unix epoch
  std::uint32_t location = 0;   // 1 to 98
};

// File layout, as far as the launcher reads it.
inline constexpr std::size_t kF12SaveSize = 66832;
inline constexpr std::size_t kF12HeaderSize = 64;
inline constexpr std::size_t kF12StateOffset = 64;
inline constexpr std::size_t kF12StateSize = 2000;
inline constexpr std::size_t kF12PaletteOffset = 2064;
inline constexpr std::size_t kF12PictureOffset = 2832;
inline constexpr std::size_t kF12PictureWidth = 320;
inline constexpr std::size_t kF12PictureHeight = 200;

// "parties" in the configuration folder; its sub-folder <code> except for fr.
std::optional<std::filesystem::path> f12_saves_dir_in(const std::optional<std::filesystem::path>& config,
                                                      std::string_view code);
std::optional<std::filesystem::path> f12_saves_dir(std::string_view code);

// Header checks on the first 64 bytes; the entry's path is left empty.
std::optional<F12SaveEntry> parse_save_header(std::span<const std::uint8_t> header);

// One directory entry: name "partie-*.sav", exact size, valid header.
std::optional<F12SaveEntry> read_save_header(const std::filesystem::directory_entry& entry);

// The valid saves of a folder, newest first (ties: greater path first).
std::vector<F12SaveEntry> list_f12_saves_in(const std::filesystem::path& folder);
std::vector<F12SaveEntry> list_f12_saves(std::string_view code);

// Writes the 2000-byte game state of a save file to `dest`.
FileDone export_save_state(const std::filesystem::path& save, const std::filesystem::path& dest);

// Creates the saves folder and exports the state into its slot 97; the error
// text names the .sav file.
FileResult<std::uint32_t> play_f12_save(const std::filesystem::path& saves_dir,
                                        const std::filesystem::path& save);

// The stored 320 x 200 picture in RGBA, from the whole file's bytes.
std::optional<RgbaImage> thumbnail_from_bytes(std::span<const std::uint8_t> file);
std::optional<RgbaImage> save_thumbnail_rgba(const std::filesystem::path& save);

}  // namespace vxl
