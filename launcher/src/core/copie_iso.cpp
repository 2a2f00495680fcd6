// Import from an ISO 9660 image: the plain names of the primary volume
// descriptor's tree (no Rock Ridge, no Joliet), in 2048- or 2352-byte sectors.
#include <sys/stat.h>

#include <map>
#include <set>
#include <vector>

#include "copie_detail.h"
#include "file_write.h"
#include "text_checks.h"

namespace fs = std::filesystem;

namespace vxl {

// Decodes one directory record of `available` bytes: extent and size are read little-endian from
// offsets 2 and 10, and bit value 2 of the flags byte marks a folder. A name refused by safe_name
// is handed back through `unsafe` (when not null) while the result stays empty, so callers can
// tell a refused name from a record too short to read.
std::optional<IsoDirEntry> parse_iso_dir_record(const std::uint8_t* d, std::size_t available,
                                                std::optional<std::string>* unsafe) {
  // 33 fixed bytes plus at least one name byte.
  if (available < 34) return std::nullopt;
  std::size_t name_len = d[32];
  // The name length sits at byte 32: a 12-byte name needs 45 bytes.
  if (available < 33 + name_len) return std::nullopt;
  auto u32 = [d](std::size_t o) {
    return static_cast<std::uint32_t>(d[o]) | static_cast<std::uint32_t>(d[o + 1]) << 8 |
           static_cast<std::uint32_t>(d[o + 2]) << 16 | static_cast<std::uint32_t>(d[o + 3]) << 24;
  };
  IsoDirEntry e;
  e.extent = u32(2);
  e.size = u32(10);
  e.is_dir = (d[25] & 2) != 0;
  // The one-byte names 0 and 1 stand for the folder itself and its parent.
  if (name_len == 1 && d[33] == 0) {
    e.name = ".";
  } else if (name_len == 1 && d[33] == 1) {
    e.name = "..";
  } else {
    std::string name = copie::utf8_lossy(std::string_view(reinterpret_cast<const char*>(d + 33), name_len));
    // The version suffix and trailing dots go: "README.TXT;1" becomes "README.TXT", "DATA.;1"
    // becomes "DATA".
    if (auto semi = name.find(';'); semi != std::string::npos) name.resize(semi);
    while (!name.empty() && name.back() == '.') name.pop_back();
    // The trimmed name, possibly empty, is checked only after trimming.
    if (!safe_name(name)) {
      if (unsafe) *unsafe = name;
      return std::nullopt;
    }
    e.name = std::move(name);
  }
  return e;
}

namespace copie {
namespace {

// Each sector carries 2048 user bytes whatever its raw size; a folder is read for at most 4096
// sectors (8 MiB).
constexpr std::uint32_t kUser = 2048;
constexpr std::uint32_t kMaxDirSectors = 4096;
// Far deeper than any CD; a deeper tree is a damaged or hostile image.
constexpr int kMaxDepth = 32;
// A file's data lies inside the image; this allows shared extents but stops
// an image whose entries all point at the same bytes from filling the disk.
constexpr std::uint64_t kMaxExpansion = 4;

struct IsoImage {
  int fd;
  std::uint32_t sector_size;
  std::uint32_t data_offset;
  std::uint64_t file_size;

  // With 2048-byte sectors and offset 0, sector 16 starts at byte 32768; with 2352-byte sectors it
  // starts at 37632 plus data_offset.
  std::uint64_t user_data_at(std::uint64_t sector) const { return sector * sector_size + data_offset; }

  std::optional<ImportError> read_sector(std::uint64_t n, std::uint8_t* out) const {
    // pread_all leaves errno 0 when the image simply ends, which is told apart from a read
    // failure.
    if (!pread_all(fd, out, kUser, user_data_at(n))) {
      int e = errno;
      if (e == 0) return ImportError::io("ISO: the image is cut short (damaged image)");
      return io_errno("ISO", e);
    }
    return std::nullopt;
  }
};

struct Listing {
  std::vector<IsoDirEntry> entries;
  std::vector<std::string> unsafe;  // names passed over as unsafe
};

std::optional<ImportError> read_iso_dir(const IsoImage& img, const IsoDirEntry& dir, Listing& out) {
  // The size is rounded up to whole sectors: 3000 bytes read 2 sectors.
  std::uint64_t sectors = (static_cast<std::uint64_t>(dir.size) + kUser - 1) / kUser;
  if (sectors > kMaxDirSectors) sectors = kMaxDirSectors;
  std::vector<std::uint8_t> buf(kUser);
  for (std::uint64_t s = 0; s < sectors; ++s) {
    if (auto err = img.read_sector(static_cast<std::uint64_t>(dir.extent) + s, buf.data())) return err;
    std::size_t pos = 0;
    while (pos < kUser) {
      std::size_t len = buf[pos];
      // A zero length byte, or a record crossing the sector's end, ends that sector and moves on
      // to the next.
      if (len == 0 || pos + len > kUser) break;
      std::optional<std::string> unsafe;
      // Passing `len` keeps parsing within this record's own bytes.
      auto e = parse_iso_dir_record(buf.data() + pos, len, &unsafe);
      // Unsafe names are only collected here; load_tree decides to fail on them.
      if (unsafe) {
        out.unsafe.push_back(*unsafe);
      } else if (!e) {
        // A record too short to parse counts as absent.
      } else if (e->name != "." && e->name != "..") {
        out.entries.push_back(std::move(*e));
      }
      pos += len;
    }
  }
  return std::nullopt;
}

// `searched` holds, per directory extent, the largest depth it was searched
// with: a directory met again (folders that list each other, or one folder
// listed many times) is searched again only when it may now be searched
// deeper, so each extent is read at most once per depth.
std::optional<ImportError> find_iso_game_dir(const IsoImage& img, const IsoDirEntry& dir, int depth,
                                             std::map<std::uint32_t, int>& searched,
                                             std::optional<IsoDirEntry>& found) {
  // A first visit records its depth; a repeat goes on only with more depth left than before.
  if (auto [it, fresh] = searched.try_emplace(dir.extent, depth); !fresh) {
    if (it->second >= depth) return std::nullopt;
    it->second = depth;
  }
  Listing l;
  if (auto err = read_iso_dir(img, dir, l)) return err;
  for (const auto& e : l.entries) {
    // The match ignores letter case, and the folder holding the file is the result.
    if (!e.is_dir && vxr::equals_ascii_nocase(e.name, "PELLAM.EXE")) {
      found = dir;
      return std::nullopt;
    }
  }
  // `depth` counts levels still allowed below this folder.
  if (depth <= 0) return std::nullopt;
  // Folders named PELLAM are searched in the first pass, all others in the second, so the likely
  // folder is tried first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& e : l.entries) {
      if (!e.is_dir || vxr::equals_ascii_nocase(e.name, "PELLAM") != (pass == 0)) continue;
      if (auto err = find_iso_game_dir(img, e, depth - 1, searched, found)) return err;
      if (found) return std::nullopt;
    }
  }
  return std::nullopt;
}

// The whole tree is held in memory so the byte total is known before anything is written.
struct Node {
  IsoDirEntry entry;
  std::vector<Node> children;
};

// Reads the game folder's whole tree once, refusing loops, absurd depth,
// unsafe names and sizes the image cannot hold.
std::optional<ImportError> load_tree(const IsoImage& img, Node& node, int depth, std::set<std::uint32_t>& seen,
                                     std::uint64_t& total) {
  // Depth counts up from 0 at the game folder.
  if (depth > kMaxDepth) return ImportError::io("ISO: damaged image (folders nested too deep)");
  // Unlike the search, any extent met twice anywhere in the tree fails the import, which stops
  // loops.
  if (!seen.insert(node.entry.extent).second)
    return ImportError::io("ISO: damaged image (a folder appears twice): " + node.entry.name);
  Listing l;
  if (auto err = read_iso_dir(img, node.entry, l)) return err;
  // Any refused name fails the whole import, and the first one is reported.
  if (!l.unsafe.empty())
    return ImportError::io("unsafe name in the disc image: " + (l.unsafe.front().empty() ? std::string("(empty)")
                                                                                          : l.unsafe.front()));
  for (auto& e : l.entries) {
    Node child{std::move(e), {}};
    if (child.entry.is_dir) {
      if (auto err = load_tree(img, child, depth + 1, seen, total)) return err;
    } else {
      total += child.entry.size;
      // A 100 MB image may hold files totalling at most 400 MB.
      if (total > img.file_size * kMaxExpansion)
        return ImportError::io("ISO: damaged image (its files add up to more than it can hold)");
    }
    node.children.push_back(std::move(child));
  }
  return std::nullopt;
}

std::optional<ImportError> extract_file(const IsoImage& img, const IsoDirEntry& e, const fs::path& to) {
  Fd out = create_output(to);
  if (!out.ok()) return io_errno(to.string(), errno);
  const ImportError cut = ImportError::io("ISO: damaged image (" + e.name + " runs past its end)");
  std::uint64_t left = e.size;
  std::uint64_t sector = e.extent;
  // The kernel path is taken only when sectors hold nothing but user data.
  if (img.sector_size == kUser && img.data_offset == 0) {
    // User data is contiguous: let the kernel copy it.
    loff_t off = static_cast<loff_t>(sector * kUser);
    bool kernel = true;
    while (left > 0) {
      ssize_t n = ::copy_file_range(img.fd, &off, out.get(), nullptr, static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk * 16)), 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Falling back is allowed only before any byte was copied, so the buffered path never
        // writes on top of a partial kernel copy.
        if (left == e.size && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                               errno == EPERM)) {
          kernel = false;
          break;
        }
        return io_errno(to.string(), errno);
      }
      // A zero return means the image ended before the file did.
      if (n == 0) return cut;
      left -= static_cast<std::uint64_t>(n);
    }
    if (!kernel) {
      std::vector<std::uint8_t> buf(kChunk);
      std::uint64_t pos = sector * kUser;
      while (left > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
        if (!pread_all(img.fd, buf.data(), n, pos)) return errno == 0 ? cut : io_errno("ISO", errno);
        if (auto wec = vxr::write_all(out.get(), buf.data(), n)) return io_errno(to.string(), wec.value());
        left -= n;
        pos += n;
      }
    }
  } else {
    // Raw sectors: read a run of them, write the 2048 user bytes of each.
    constexpr std::uint64_t kRun = 64;
    // One read covers up to 64 raw sectors.
    std::vector<std::uint8_t> buf(kRun * img.sector_size);
    while (left > 0) {
      std::uint64_t want = (left + kUser - 1) / kUser;
      std::uint64_t k = std::min(want, kRun);
      // The read stops at the last sector's user data, so an image ending right after it is not
      // reported as cut: 64 sectors of 2352 bytes read 63*2352 + data_offset + 2048 bytes.
      std::size_t bytes = static_cast<std::size_t>((k - 1) * img.sector_size + img.data_offset + kUser);
      if (!pread_all(img.fd, buf.data(), bytes, sector * img.sector_size))
        return errno == 0 ? cut : io_errno("ISO", errno);
      for (std::uint64_t i = 0; i < k; ++i) {
        // Only the last sector may be partial: 5000 bytes are written as 2048, 2048 and 904.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kUser));
        if (auto wec = vxr::write_all(out.get(), buf.data() + i * img.sector_size + img.data_offset, n))
          return io_errno(to.string(), wec.value());
        left -= n;
      }
      sector += k;
    }
  }
  if (out.close_checked() != 0) return io_errno(to.string(), errno);
  return std::nullopt;
}

std::optional<ImportError> extract_iso_dir(const IsoImage& img, const Node& node, const fs::path& to,
                                           Progress& progress) {
  // Folders are created even when empty; progress is announced before each file and advanced by
  // its listed size afterwards.
  if (auto err = make_dirs(to)) return err;
  for (const Node& c : node.children) {
    if (c.entry.is_dir) {
      if (auto err = extract_iso_dir(img, c, to / c.entry.name, progress)) return err;
      continue;
    }
    progress.announce(c.entry.name);
    if (auto err = extract_file(img, c.entry, to / c.entry.name)) return err;
    progress.done += c.entry.size;
  }
  return std::nullopt;
}

}  // namespace

// Reads the primary volume descriptor at sector 16, takes the root record at its offset 156, finds
// the folder holding PELLAM.EXE, loads that folder's tree, then extracts it into `dest`.
std::optional<ImportError> import_iso(int fd, std::uint32_t sector_size, std::uint32_t data_offset,
                                      const fs::path& dest, const CopyProgress& cb) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return io_errno("ISO", errno);
  // The image's size from fstat bounds the total that load_tree accepts.
  IsoImage img{fd, sector_size, data_offset, static_cast<std::uint64_t>(st.st_size)};

  std::vector<std::uint8_t> pvd(kUser);
  if (auto err = img.read_sector(16, pvd.data())) return err;
  // The root record has a one-byte name, so 34 bytes cover it; no unsafe name is wanted here.
  auto root = parse_iso_dir_record(pvd.data() + 156, 34);
  if (!root) return ImportError::io("ISO: no root directory");
  // The root is searched as a folder whatever its flags say.
  root->is_dir = true;

  std::optional<IsoDirEntry> game;
  std::map<std::uint32_t, int> searched;
  // Depth 2 searches the root and two levels of folders below it.
  if (auto err = find_iso_game_dir(img, *root, 2, searched, game)) return err;
  if (!game)
    return ImportError::wrong_input("This disc image has no PELLAM.EXE: it is not the Oss Pellam in Vexwold CD.");

  Node tree{*game, {}};
  std::set<std::uint32_t> seen;
  Progress progress{cb};
  if (auto err = load_tree(img, tree, 0, seen, progress.total)) return err;
  return extract_iso_dir(img, tree, dest, progress);
}

}  // namespace copie
}  // namespace vxl
