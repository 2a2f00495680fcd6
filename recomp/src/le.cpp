/*
 * Turns the bytes of an LE executable into an image of its objects, then answers lookups by linear
 * address. parse_le reads the header offset at 0x3c, the header fields and the object table, and
 * checks every object's buffer size against kMaxImageBytes before allocating anything. It then
 * reads each object's page numbers, copies its pages into a zeroed buffer and records which ranges
 * stayed zero. Once every object exists, it applies each page's internal fixups and computes the
 * entry point and initial stack. read_linear_into, read_linear and file_bytes_at map a linear
 * address back to the object covering it.
 */
#include "le.h"

#include <algorithm>
#include <cstring>

#include "recomp_files.h"
#include "recomp_text.h"

namespace vxr {
namespace {

// Bounded little-endian reads of the file; offsets are 64-bit so header
// values near 4 GiB cannot wrap around into the file.
class FileReader {
 public:
  explicit FileReader(std::span<const std::uint8_t> bytes) : b_(bytes) {}

  // Returned as 64-bit so comparisons against the 64-bit offsets below stay in one width.
  std::uint64_t size() const { return b_.size(); }

  Result<std::uint8_t> u8(std::uint64_t off) const {
    if (off >= b_.size()) return truncated(off);
    return b_[off];
  }
  Result<std::uint16_t> u16(std::uint64_t off) const {
    // The off >= size test comes first so that size - off cannot underflow. The error names
    // max(off, size): in a 10-byte file, u16 at 9 reports 10 and u16 at 12 reports 12.
    if (off >= b_.size() || b_.size() - off < 2) return truncated(std::max<std::uint64_t>(off, b_.size()));
    return static_cast<std::uint16_t>(b_[off] | (b_[off + 1] << 8));
  }
  Result<std::uint32_t> u32(std::uint64_t off) const {
    if (off >= b_.size() || b_.size() - off < 4) return truncated(std::max<std::uint64_t>(off, b_.size()));
    return static_cast<std::uint32_t>(b_[off]) | (static_cast<std::uint32_t>(b_[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b_[off + 2]) << 16) | (static_cast<std::uint32_t>(b_[off + 3]) << 24);
  }
  // The field of `bytes` (1, 2 or 4) bytes at `pos`, which then moves past it:
  // fixup records are runs of fields whose widths their flags choose.
  Result<std::uint32_t> field(std::uint64_t& pos, unsigned bytes) const {
    // Any width other than 1 or 2 reads four bytes.
    Result<std::uint32_t> v = bytes == 1 ? widen(u8(pos)) : bytes == 2 ? widen(u16(pos)) : u32(pos);
    // pos advances only on success, so after an error it still points at the field that failed.
    if (v) pos += bytes;
    return v;
  }

 private:
  template <typename T>
  static Result<std::uint32_t> widen(Result<T> r) {
    if (!r) return std::move(r).take_error();
    return std::uint32_t{*r};
  }
  static Error truncated(std::uint64_t first_missing) {
    return error("fichier tronqué (" + hex_prefixed(first_missing) + ")");
  }
  std::span<const std::uint8_t> b_;
};

// Evaluates expr once and returns its error from the enclosing function, otherwise binds the value
// as a const. Each use in one scope needs a distinct var, since it also declares var_r.
#define VXR_TRY(var, expr)                              \
  auto var##_r = (expr);                                \
  if (!var##_r) return std::move(var##_r).take_error(); \
  const auto var = *var##_r

// object_table, object_count's table, page_table and the two fixup fields are read relative to the
// LE header. data_pages is used as an offset from the start of the file.
struct Header {
  std::uint32_t module_pages, eip_obj, eip, esp_obj, esp, page_size, last_page_bytes;
  std::uint32_t object_table, object_count, page_table, fixup_page_table, fixup_records, data_pages;
};

struct ObjectEntry {
  std::uint32_t size, base, flags, first_page, page_count;
};

Result<Header> read_header(const FileReader& f, std::uint64_t le) {
  Header h{};
  // Pairs of header offset and member pointer. The first field that lies past the end of the file
  // aborts through VXR_TRY.
  const struct {
    std::uint32_t at;
    std::uint32_t Header::*field;
  } fields[] = {
      {0x14, &Header::module_pages},     {0x18, &Header::eip_obj},       {0x1c, &Header::eip},
      {0x20, &Header::esp_obj},          {0x24, &Header::esp},           {0x28, &Header::page_size},
      {0x2c, &Header::last_page_bytes},  {0x40, &Header::object_table},  {0x44, &Header::object_count},
      {0x48, &Header::page_table},       {0x68, &Header::fixup_page_table}, {0x6c, &Header::fixup_records},
      {0x80, &Header::data_pages},
  };
  for (const auto& fld : fields) {
    VXR_TRY(v, f.u32(le + fld.at));
    h.*fld.field = v;
  }
  return h;
}

Result<std::vector<ObjectEntry>> read_objects(const FileReader& f, std::uint64_t le, const Header& h) {
  std::vector<ObjectEntry> out;
  // Entries are 24 bytes apart and only their first 20 bytes are read. A huge object_count stops
  // with an error at the first entry past the end of the file.
  for (std::uint64_t i = 0; i < h.object_count; ++i) {
    const std::uint64_t at = le + h.object_table + 24 * i;
    ObjectEntry o{};
    std::uint32_t ObjectEntry::*fields[] = {&ObjectEntry::size, &ObjectEntry::base, &ObjectEntry::flags,
                                            &ObjectEntry::first_page, &ObjectEntry::page_count};
    for (std::size_t k = 0; k < 5; ++k) {
      VXR_TRY(v, f.u32(at + 4 * k));
      o.*fields[k] = v;
    }
    out.push_back(o);
  }
  return out;
}

std::uint64_t buffer_size(const ObjectEntry& o, const Header& h) {
  // Example: size 0x1800 with two 0x1000 pages gives 0x2000, while size 0x2500 with two pages
  // gives 0x2500.
  return std::max<std::uint64_t>(o.size, static_cast<std::uint64_t>(o.page_count) * h.page_size);
}

// An object that has pages must name a real first page table entry.
Status check_first_page(const ObjectEntry& o) {
  // Page-table entries are 1-based, and later code indexes them as p - 1.
  if (o.page_count > 0 && o.first_page == 0) return error("index de première page invalide (0)");
  return {};
}

// The page number of each of the object's pages, read before its buffer is
// made: a page table that runs past the end of the file fails at once
// rather than after up to 256 MiB were allocated and cleared.
Result<std::vector<std::uint32_t>> page_numbers(const FileReader& f, std::uint64_t le, const Header& h,
                                                const ObjectEntry& o) {
  std::vector<std::uint32_t> numbers;
  for (std::uint64_t j = 0; j < o.page_count; ++j) {
    const std::uint64_t p = static_cast<std::uint64_t>(o.first_page) + j;
    // Entry p sits at page_table + (p - 1) * 4. Its first three bytes are read before the buffer
    // is built.
    const std::uint64_t entry_at = le + h.page_table + (p - 1) * 4;
    VXR_TRY(b0, f.u8(entry_at));
    VXR_TRY(b1, f.u8(entry_at + 1));
    VXR_TRY(b2, f.u8(entry_at + 2));
    VXR_TRY(b3, f.u8(entry_at + 3));
    (void)b3;  // page flags: not used
    // The three bytes form a big-endian number: 00 01 02 gives 0x000102, which is 258.
    const std::uint32_t n = (static_cast<std::uint32_t>(b0) << 16) | (b1 << 8) | b2;
    if (n == 0) return error("numéro de page invalide (0)");
    numbers.push_back(n);
  }
  return numbers;
}

void copy_pages(const FileReader& f, std::span<const std::uint8_t> bytes, const Header& h, const ObjectEntry& o,
                const std::vector<std::uint32_t>& numbers, std::vector<std::uint8_t>& data,
                std::vector<std::pair<std::uint64_t, std::uint64_t>>& copied) {
  for (std::uint64_t j = 0; j < numbers.size(); ++j) {
    const std::uint64_t p = static_cast<std::uint64_t>(o.first_page) + j;
    // Page numbers are 1-based into the data-page area: number 3 with 0x1000-byte pages starts at
    // data_pages + 0x2000.
    const std::uint64_t file_off = static_cast<std::uint64_t>(h.data_pages) + (numbers[j] - 1ull) * h.page_size;
    // Only the module's final page is shorter than page_size; p counts in module-wide page
    // numbering.
    const std::uint64_t length = (p == h.module_pages) ? h.last_page_bytes : h.page_size;
    const std::uint64_t dest = j * h.page_size;
    // Pages that start past the end of the file or the buffer stay zero and are not recorded, so
    // they count as zero-filled.
    if (file_off >= f.size() || dest >= data.size()) continue;
    // Clamped by the page length, the bytes left in the file and the room left in the buffer.
    const std::uint64_t count = std::min({length, f.size() - file_off, data.size() - dest});
    std::memcpy(data.data() + dest, bytes.data() + file_off, count);
    if (count > 0) copied.emplace_back(dest, dest + count);
  }
}

// The parts of [0, size) that no copied range covers.
std::vector<std::pair<std::uint32_t, std::uint32_t>> zero_filled_ranges(
    std::vector<std::pair<std::uint64_t, std::uint64_t>> copied, std::uint64_t size) {
  // Sorting by start and carrying at = max(at, end) also absorbs overlapping ranges. Example:
  // [0,0x1000) and [0x2000,0x2400) with size 0x3000 leave [0x1000,0x2000) and [0x2400,0x3000).
  std::sort(copied.begin(), copied.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> gaps;
  std::uint64_t at = 0;
  auto gap = [&](std::uint64_t begin, std::uint64_t end) {
    if (begin < end) gaps.emplace_back(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end));
  };
  for (const auto& [begin, end] : copied) {
    gap(at, begin);
    at = std::max(at, end);
  }
  gap(at, size);
  return gaps;
}

void put_u16(std::vector<std::uint8_t>& d, std::uint64_t pos, std::uint16_t v) {
  d[pos] = static_cast<std::uint8_t>(v);
  d[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::vector<std::uint8_t>& d, std::uint64_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The fixup records of one page (page-table entry p) of the source object.
Status apply_page_fixups(const FileReader& f, std::uint64_t le, const Header& h, std::size_t src_index,
                         std::uint64_t j, std::uint64_t p, LeImage& img) {
  // Entries p - 1 and p of the fixup page table give this page's record span [first, second)
  // inside the fixup record area.
  VXR_TRY(first, f.u32(le + h.fixup_page_table + (p - 1) * 4));
  VXR_TRY(second, f.u32(le + h.fixup_page_table + p * 4));
  std::uint64_t pos = le + h.fixup_records + first;
  const std::uint64_t end = le + h.fixup_records + second;
  const std::uint64_t page_start = j * h.page_size;
  while (pos < end) {
    // Each record begins with a source-type byte and a target-flags byte. Bit 0x20 of the source
    // type means a count byte and a trailing list of offsets; otherwise one 16-bit source offset
    // follows.
    VXR_TRY(src_type, f.field(pos, 1));
    VXR_TRY(tflags, f.field(pos, 1));
    const bool has_list = (src_type & 0x20) != 0;
    std::vector<std::int16_t> sources;
    std::uint32_t count = 0;
    if (!has_list) {
      VXR_TRY(s, f.field(pos, 2));
      sources.push_back(static_cast<std::int16_t>(s));
    } else {
      VXR_TRY(c, f.field(pos, 1));
      count = c;
    }
    // A non-zero value in the low two flag bits is rejected, so only references to the module's
    // own objects go through.
    if ((tflags & 3) != 0) return error("relocation externe non gérée (" + std::to_string(tflags & 3) + ")");
    // The target object takes two bytes when flag 0x40 is set and one otherwise. Type 2 carries no
    // offset; other types carry a four-byte offset under flag 0x10 and a two-byte one otherwise.
    VXR_TRY(target_obj, f.field(pos, (tflags & 0x40) ? 2 : 1));
    const unsigned type = src_type & 0x0f;
    std::uint32_t target_off = 0;
    if (type != 2) {
      VXR_TRY(t, f.field(pos, (tflags & 0x10) ? 4 : 2));
      target_off = t;
    }
    if (has_list) {
      for (std::uint32_t k = 0; k < count; ++k) {
        VXR_TRY(s, f.field(pos, 2));
        sources.push_back(static_cast<std::int16_t>(s));
      }
    }
    if (target_obj == 0 || target_obj > img.objects.size()) return error("objet cible de relocation invalide");
    // A list with count 0 is consumed and patches nothing, because pos already stands past the
    // record.
    if (sources.empty()) continue;
    const LeObject& target = img.objects[target_obj - 1];
    LeObject& src = img.objects[src_index];
    if (type == 2) {
      // Type 2 writes one of two fixed 16-bit values, chosen by bit 0x4 of the target object's
      // flags.
      const std::uint16_t value = (target.flags & 0x4) ? 0x170 : 0x178;
      for (std::int16_t s : sources) {
        // Source offsets are signed and relative to the page, so they may reach into the previous
        // page. Example: j = 1 with 0x1000-byte pages and s = -2 gives 0xFFE. Writes falling
        // outside the buffer are skipped.
        const std::int64_t at = static_cast<std::int64_t>(page_start) + s;
        if (at >= 0 && static_cast<std::uint64_t>(at) + 2 <= src.data.size()) put_u16(src.data, at, value);
      }
    } else if (type == 7) {
      // Type 7 writes the target's linear address, base plus offset. It also records that address
      // in img.fixups, keyed by the patched location's linear address.
      const std::uint32_t value = target_off + target.base;
      for (std::int16_t s : sources) {
        const std::int64_t at = static_cast<std::int64_t>(page_start) + s;
        if (at >= 0 && static_cast<std::uint64_t>(at) + 4 <= src.data.size()) {
          put_u32(src.data, at, value);
          img.fixups[src.base + static_cast<std::uint32_t>(at)] = value;
        }
      }
    } else {
      return error("relocation de type " + std::to_string(type) + " non gérée");
    }
  }
  return {};
}

}  // namespace

Result<LeImage> parse_le(std::span<const std::uint8_t> bytes) {
  const FileReader f(bytes);
  VXR_TRY(le, f.u32(0x3c));
  if (le >= bytes.size() || bytes.size() - le < 2 || bytes[le] != 'L' || bytes[le + 1] != 'E')
    return error("pas un exécutable LE");
  VXR_TRY(h, read_header(f, le));
  VXR_TRY(entries, read_objects(f, le, h));

  // Each size is at most (2^32 - 1)^2 and the running total stays within the
  // cap, so neither the sum nor the figure in the message can wrap.
  std::uint64_t total = 0;
  // The sum is checked before any buffer is allocated. Writing the test as size > cap - total
  // keeps it from overflowing.
  for (const auto& o : entries) {
    const std::uint64_t size = buffer_size(o, h);
    if (size > kMaxImageBytes - total)
      return error("objets trop grands (" + std::to_string(total + size) + " octets, 256 Mio au plus)");
    total += size;
  }

  LeImage img;
  img.objects.reserve(entries.size());
  for (const auto& o : entries) {
    // Both checks and the page-table read come before the zeroed buffer is allocated.
    if (auto st = check_first_page(o); !st) return std::move(st).take_error();
    VXR_TRY(numbers, page_numbers(f, le, h, o));
    LeObject obj;
    obj.data.assign(buffer_size(o, h), 0);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> copied;
    copy_pages(f, bytes, h, o, numbers, obj.data, copied);
    obj.zero_filled = zero_filled_ranges(std::move(copied), obj.data.size());
    obj.base = o.base;
    obj.size = o.size;
    obj.flags = o.flags;
    img.objects.push_back(std::move(obj));
  }
  // Fixups run only after all objects are built, because a record may target any object, including
  // a later one.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::uint64_t j = 0; j < entries[i].page_count; ++j) {
      const std::uint64_t p = static_cast<std::uint64_t>(entries[i].first_page) + j;
      if (auto st = apply_page_fixups(f, le, h, i, j, p, img); !st) return std::move(st).take_error();
    }
  }
  // Object numbers are 1-based; eip and esp are offsets inside their objects.
  if (h.eip_obj == 0 || h.eip_obj > img.objects.size() || h.esp_obj == 0 || h.esp_obj > img.objects.size())
    return error("objet d'entrée invalide");
  img.entry = h.eip + img.objects[h.eip_obj - 1].base;
  img.initial_esp = h.esp + img.objects[h.esp_obj - 1].base;
  return img;
}

Result<LeImage> load_le(const std::filesystem::path& path) {
  auto bytes = read_user_file(path);
  if (!bytes) return std::move(bytes).take_error();
  return parse_le(*bytes);
}

namespace {

const LeObject* covering_object(const LeImage& image, std::uint32_t address) {
  for (const auto& o : image.objects) {
    const std::uint64_t extent = std::max<std::uint64_t>(o.data.size(), o.size);
    // base is subtracted only after address >= base, so it cannot wrap. The first matching object
    // in table order wins.
    if (address >= o.base && address - o.base < extent) return &o;
  }
  return nullptr;
}

}  // namespace

bool read_linear_into(const LeImage& image, std::uint32_t address, std::span<std::uint8_t> out) {
  const LeObject* o = covering_object(image, address);
  if (!o) return false;
  const std::uint64_t off = address - o->base;
  std::size_t n = 0;
  // Bytes past the object's buffer come back as zeros, and the call still returns true.
  if (off < o->data.size()) {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), o->data.size() - off));
    std::memcpy(out.data(), o->data.data() + off, n);
  }
  std::fill(out.begin() + n, out.end(), 0);
  return true;
}

// Counts how many bytes, from address on, came from the file before the buffer end or a
// zero-filled range. With a buffer of 0x3000 and a gap [0x1000,0x2000): offset 0x800 gives 0x800,
// 0x1800 gives 0, and 0x2800 gives 0x800.
std::uint64_t file_bytes_at(const LeImage& image, std::uint32_t address) {
  const LeObject* o = covering_object(image, address);
  if (!o) return 0;
  const std::uint64_t off = address - o->base;
  if (off >= o->data.size()) return 0;
  std::uint64_t end = o->data.size();
  // The first zero-filled range that ends after the address.
  const auto it = std::upper_bound(o->zero_filled.begin(), o->zero_filled.end(), off,
                                   [](std::uint64_t v, const auto& r) { return v < r.second; });
  // upper_bound needs zero_filled sorted and disjoint, which is how zero_filled_ranges builds it.
  if (it != o->zero_filled.end()) {
    if (it->first <= off) return 0;
    end = std::min<std::uint64_t>(end, it->first);
  }
  return end - off;
}

std::optional<std::vector<std::uint8_t>> read_linear(const LeImage& image, std::uint32_t address,
                                                     std::uint32_t n) {
  std::vector<std::uint8_t> out(n);
  // A request for zero bytes yields an empty vector even when the address lies in no object.
  if (n == 0) return out;
  if (!read_linear_into(image, address, out)) return std::nullopt;
  return out;
}

Result<std::vector<std::int16_t>> fixup_sources(std::span<const std::uint8_t> bytes, std::uint64_t position,
                                                std::uint32_t count) {
  const FileReader f(bytes);
  std::vector<std::int16_t> out;
  for (std::uint32_t k = 0; k < count; ++k) {
    // Reads count signed 16-bit values at an absolute file position and fails at the first one
    // that runs past the end.
    VXR_TRY(s, f.u16(position + 2ull * k));
    out.push_back(static_cast<std::int16_t>(s));
  }
  return out;
}

}  // namespace vxr
