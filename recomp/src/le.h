// Reader of the game's 32-bit LE executable: objects copied to their bases,
// internal fixups applied, and every 32-bit offset fixup remembered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "recomp_result.h"

namespace vxr {

struct LeObject {
  // max(virtual size, page count * page size) bytes, zeros where no page lies.
  std::vector<std::uint8_t> data;
  std::uint32_t base = 0;   // relocation base (linear address)
  std::uint32_t size = 0;   // virtual size
  std::uint32_t flags = 0;  // bit 0x4: executable
  // Ranges [begin, end) of `data` that no page of the file filled, sorted and
  // apart: zeros that stand for memory the program sets up itself, never for
  // its code. Empty when every byte of `data` came from the file.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> zero_filled;
};

// Linear address of a patched 32-bit field -> the linear address it holds.
using FixupMap = std::unordered_map<std::uint32_t, std::uint32_t>;

struct LeImage {
  std::vector<LeObject> objects;  // object number k is objects[k - 1]
  FixupMap fixups;
  std::uint32_t entry = 0;        // linear initial EIP
  std::uint32_t initial_esp = 0;  // linear initial ESP
};

// Objects needing more memory than this in total are refused rather than
// allocated: no real executable comes near it, a hostile header easily does.
inline constexpr std::uint64_t kMaxImageBytes = 256ull << 20;

Result<LeImage> load_le(const std::filesystem::path& path);
Result<LeImage> parse_le(std::span<const std::uint8_t> bytes);

// n bytes at a linear address from the first object that covers it, padded
// with zeros where its data ends; nothing when no object covers the address.
std::optional<std::vector<std::uint8_t>> read_linear(const LeImage& image, std::uint32_t address,
                                                     std::uint32_t n);
// The same into a caller's buffer (out.size() bytes); false when no object
// covers the address. Decoding uses this on every instruction.
bool read_linear_into(const LeImage& image, std::uint32_t address, std::span<std::uint8_t> out);

// How many bytes from a linear address on, in the first object that covers
// it, the file itself provided (up to the next zero-filled range or the end
// of the object's data); 0 when no object covers the address.
std::uint64_t file_bytes_at(const LeImage& image, std::uint32_t address);

// `count` little-endian 16-bit source offsets from a file position.
Result<std::vector<std::int16_t>> fixup_sources(std::span<const std::uint8_t> bytes,
                                                std::uint64_t position, std::uint32_t count);

}  // namespace vxr
