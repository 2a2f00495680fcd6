// Import from a zip archive: the central directory's entries below the
// shallowest PELLAM.EXE, stored or deflated, each checked against its size
// and CRC-32.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "copie_detail.h"
#include "file_write.h"
#include "text_checks.h"

namespace fs = std::filesystem;

namespace vxl {

// A name ending in '/' is a directory entry. Otherwise only the last part is compared, ignoring
// ASCII case, so "Game/pellam.exe" matches.
static bool last_component_is_exe(std::string_view name) {
  if (name.empty() || name.back() == '/') return false;
  auto slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return vxr::equals_ascii_nocase(last, "PELLAM.EXE");
}

// The shortest prefix wins, that is, the shallowest PELLAM.EXE: "A/B/PELLAM.EXE" and
// "A/PELLAM.EXE" give "A/", and a top-level one gives "". On a tie the first kept stays, because
// the comparison is strict.
std::optional<std::string> zip_game_prefix(const std::vector<ZipEntry>& entries) {
  std::optional<std::string> best;
  for (const auto& e : entries) {
    if (!last_component_is_exe(e.name)) continue;
    auto slash = e.name.rfind('/');
    std::string prefix = slash == std::string::npos ? std::string() : e.name.substr(0, slash) + "/";
    if (!best || prefix.size() < best->size()) best = std::move(prefix);
  }
  return best;
}

// The name must be strictly longer than the prefix, so the prefix's own folder entry ("A/") is
// left out. An empty prefix takes every non-empty name.
bool in_game_prefix(std::string_view name, std::string_view prefix) {
  return name.size() > prefix.size() && vxr::equals_ascii_nocase(name.substr(0, prefix.size()), prefix);
}

namespace copie {
namespace {

const char* const kDamaged = "damaged or unsupported .zip archive";
const char* const kZip64 = "ZIP64 archives are not supported: unpack it and give the folder";

// Zip fields are little-endian.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A failed read with errno 0 is reported as a damaged archive, and any other errno as that I/O
// error.
ImportError read_error(int e) { return e == 0 ? ImportError::io(kDamaged) : io_errno("", e); }

std::optional<ImportError> read_central_directory(int fd, std::uint64_t file_size, std::vector<ZipEntry>& out) {
  // 22 bytes is the smallest end-of-central-directory record. The tail read is that plus the
  // 65535-byte maximum comment.
  if (file_size < 22) return ImportError::io(kDamaged);
  std::size_t tail_len = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, 65557));
  std::vector<std::uint8_t> tail(tail_len);
  if (!pread_all(fd, tail.data(), tail_len, file_size - tail_len)) return read_error(errno);
  std::optional<std::size_t> eocd;
  // The scan goes backwards from the last offset where a whole record fits, so the signature
  // nearest the end is taken.
  for (std::size_t i = tail_len - 22 + 1; i-- > 0;) {
    if (std::memcmp(tail.data() + i, "PK\x05\x06", 4) == 0) {
      eocd = i;
      break;
    }
  }
  if (!eocd) return ImportError::io(kDamaged);
  const std::uint8_t* r = tail.data() + *eocd;
  std::uint16_t count = u16(r + 10);
  std::uint32_t cd_size = u32(r + 12);
  std::uint32_t cd_offset = u32(r + 16);
  // These saturated values mark a ZIP64 archive.
  if (count == 0xFFFF || cd_offset == 0xFFFFFFFF) return ImportError::io(kZip64);
  // The sum is taken in 64 bits so that an offset near 4 GiB cannot wrap past the check.
  if (static_cast<std::uint64_t>(cd_offset) + cd_size > file_size) return ImportError::io(kDamaged);

  std::vector<std::uint8_t> cd(cd_size);
  if (cd_size > 0 && !pread_all(fd, cd.data(), cd_size, cd_offset)) return read_error(errno);
  std::size_t pos = 0;
  // The loop ends at a bad signature or at fewer than 46 bytes left. Extra and comment lengths are
  // not bounds-checked; an overrun just ends the loop, and the count check below catches any
  // entries lost.
  while (pos + 46 <= cd.size()) {
    const std::uint8_t* h = cd.data() + pos;
    if (std::memcmp(h, "PK\x01\x02", 4) != 0) break;
    std::size_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
    if (pos + 46 + name_len > cd.size()) return ImportError::io(kDamaged);
    ZipEntry e;
    e.flags = u16(h + 8);
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (e.flags & 1) return ImportError::io("encrypted .zip archives are not supported");
    e.method = u16(h + 10);
    e.crc32 = u32(h + 16);
    e.compressed_size = u32(h + 20);
    e.uncompressed_size = u32(h + 24);
    e.local_header_offset = u32(h + 42);
    // Sizes or offsets saturated at 0xFFFFFFFF live in ZIP64 extra fields.
    if (e.compressed_size == 0xFFFFFFFF || e.uncompressed_size == 0xFFFFFFFF || e.local_header_offset == 0xFFFFFFFF)
      return ImportError::io(kZip64);
    e.name = utf8_lossy(std::string_view(reinterpret_cast<const char*>(h + 46), name_len));
    // Backslash separators become '/' so that later splitting and prefix matching see one
    // separator.
    std::replace(e.name.begin(), e.name.end(), '\\', '/');
    out.push_back(std::move(e));
    pos += 46 + name_len + extra_len + comment_len;
  }
  // A list that ends early would silently leave files out.
  if (out.size() != count) return ImportError::io(kDamaged);
  return std::nullopt;
}

// Entries whose data overlap reuse the same compressed bytes many times
// over: the shape of a zip bomb, never of an archive made by a zip tool.
std::optional<ImportError> check_disjoint(std::vector<const ZipEntry*> files, std::uint64_t limit) {
  // `files` is taken by value, so sorting leaves the caller's order alone. Example: headers at 0
  // and 100 with 80 compressed bytes at 0 give an end of 0 + 30 + 80 = 110 > 100, which is
  // refused. The last entry is bounded by `limit`, the file size.
  std::sort(files.begin(), files.end(),
            [](const ZipEntry* a, const ZipEntry* b) { return a->local_header_offset < b->local_header_offset; });
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::uint64_t end = static_cast<std::uint64_t>(files[i]->local_header_offset) + 30 + files[i]->compressed_size;
    std::uint64_t next = i + 1 < files.size() ? files[i + 1]->local_header_offset : limit;
    if (end > next) return ImportError::io("damaged .zip archive near " + files[i]->name);
  }
  return std::nullopt;
}

class Inflater {
 public:
  // Negative window bits select raw deflate: zip entries carry no zlib header or trailer.
  Inflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    // inflateEnd runs only when inflateInit2 succeeded.
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& z() { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

std::optional<ImportError> extract_entry(int fd, std::uint64_t file_size, const ZipEntry& e, const fs::path& to) {
  const ImportError near = ImportError::io("damaged .zip archive near " + e.name);
  const ImportError incomplete = ImportError::io("damaged .zip archive: " + e.name + " is incomplete");
  std::uint8_t local[30];
  if (!pread_all(fd, local, 30, e.local_header_offset)) return errno == 0 ? near : io_errno("", errno);
  if (std::memcmp(local, "PK\x03\x04", 4) != 0) return near;
  // The data start uses the local header's own name and extra lengths at 26 and 28, which may
  // differ from the central directory's.
  std::uint64_t data = static_cast<std::uint64_t>(e.local_header_offset) + 30 + u16(local + 26) + u16(local + 28);
  // Bounds and method are checked before the output file is created.
  if (data + e.compressed_size > file_size) return incomplete;
  if (e.method != 0 && e.method != 8)
    return ImportError::io("unsupported compression (" + std::to_string(e.method) +
                           ") in the .zip: unpack it and give the folder");

  Fd out = create_output(to);
  if (!out.ok()) return io_errno(to.string(), errno);
  std::vector<std::uint8_t> in(kChunk);
  std::uint64_t left = e.compressed_size, pos = data, written = 0;
  // The CRC runs over the bytes written and is compared with the recorded one at the end.
  uLong crc = crc32(0L, Z_NULL, 0);

  if (e.method == 0) {
    // A stored entry must have equal sizes, or the copy loop would write the wrong amount.
    if (e.compressed_size != e.uncompressed_size) return incomplete;
    while (left > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
      if (!pread_all(fd, in.data(), n, pos)) return errno == 0 ? incomplete : io_errno("", errno);
      crc = crc32(crc, in.data(), static_cast<uInt>(n));
      if (auto wec = vxr::write_all(out.get(), in.data(), n)) return io_errno(to.string(), wec.value());
      left -= n;
      pos += n;
      written += n;
    }
  } else {
    Inflater inf;
    if (!inf.ok()) return ImportError::io("out of memory");
    std::vector<std::uint8_t> buf(kChunk);
    z_stream& z = inf.z();
    bool ended = false;
    while (!ended) {
      if (z.avail_in == 0) {
        // The input is used up without a stream end, so the entry is cut short.
        if (left == 0) return incomplete;
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
        if (!pread_all(fd, in.data(), n, pos)) return errno == 0 ? incomplete : io_errno("", errno);
        left -= n;
        pos += n;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
      }
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        ended = true;
      } else if (r != Z_OK && r != Z_BUF_ERROR) {
        return near;
      }
      std::size_t produced = buf.size() - z.avail_out;
      // Stop at the declared size: a lying entry must not fill the disk.
      if (written + produced > e.uncompressed_size)
        return ImportError::io("damaged .zip archive: " + e.name + " is bigger than its recorded size");
      crc = crc32(crc, buf.data(), static_cast<uInt>(produced));
      if (auto wec = vxr::write_all(out.get(), buf.data(), produced))
        return io_errno(to.string(), wec.value());
      written += produced;
      // A Z_BUF_ERROR with input pending and a full empty output buffer means zlib cannot move on,
      // so this stops what would otherwise loop for ever.
      if (r == Z_BUF_ERROR && produced == 0 && z.avail_in != 0) return near;
    }
  }
  // The close is checked so that delayed write errors surface before the size and checksum tests.
  if (out.close_checked() != 0) return io_errno(to.string(), errno);
  // This catches a deflate stream that ended before the declared size.
  if (written != e.uncompressed_size) return incomplete;
  if (crc != e.crc32) return ImportError::io("damaged .zip archive: " + e.name + " fails its checksum");
  return std::nullopt;
}

}  // namespace

std::optional<ImportError> import_zip(int fd, const fs::path& dest, const CopyProgress& cb) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return io_errno("", errno);
  const std::uint64_t file_size = static_cast<std::uint64_t>(st.st_size);

  std::vector<ZipEntry> entries;
  if (auto err = read_central_directory(fd, file_size, entries)) return err;
  auto prefix = zip_game_prefix(entries);
  if (!prefix)
    return ImportError::wrong_input("This .zip has no PELLAM.EXE: it is not a copy of the Oss Pellam in Vexwold CD.");

  Progress progress{cb};
  std::vector<const ZipEntry*> chosen, files;
  for (const auto& e : entries) {
    if (!in_game_prefix(e.name, *prefix)) continue;
    chosen.push_back(&e);
    if (e.name.back() != '/') files.push_back(&e);
    // Directory entries are counted too, by their recorded uncompressed size.
    progress.total += e.uncompressed_size;
  }
  // Only file entries are checked for overlap; directory entries have no data.
  if (auto err = check_disjoint(files, file_size)) return err;
  // Names are all checked before anything is written.
  std::vector<fs::path> outputs;
  // Every output path is built and each part checked with safe_name before any folder or file is
  // made. Empty parts from doubled slashes are skipped.
  for (const ZipEntry* e : chosen) {
    fs::path rel;
    std::string_view rest = std::string_view(e->name).substr(prefix->size());
    while (!rest.empty()) {
      auto slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (part.empty()) continue;
      if (!safe_name(part)) return ImportError::io("unsafe name in the .zip: " + e->name);
      rel /= std::string(part);
    }
    outputs.push_back(rel);
  }
  if (auto err = make_dirs(dest)) return err;

  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const ZipEntry& e = *chosen[i];
    fs::path to = dest / outputs[i];
    if (e.name.back() == '/') {
      if (auto err = make_dirs(to)) return err;
      continue;
    }
    if (outputs[i].empty()) return ImportError::io("unsafe name in the .zip: " + e.name);
    if (auto err = make_dirs(to.parent_path())) return err;
    progress.announce(e.name.substr(prefix->size()));
    if (auto err = extract_entry(fd, file_size, e, to)) return err;
    // `done` grows once a file is whole, so progress moves in steps of whole entries.
    progress.done += e.uncompressed_size;
  }
  return std::nullopt;
}

}  // namespace copie
}  // namespace vxl
