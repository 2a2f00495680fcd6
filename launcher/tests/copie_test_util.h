// Test helpers for the import tests: scratch folders, files, outside tools
// run from argument lists, and a small zip writer for archives zip won't make.
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace copie_test {

namespace fs = std::filesystem;

inline fs::path scratch(const std::string& name) {
  fs::path p = fs::path(VXR_TEST_TMP) / name / std::to_string(::getpid());
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

inline void write_file(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs a program with arguments (no shell); output to /dev/null unless a
// file is given. Returns the exit status, -1 when it did not run.
inline int run(const std::vector<std::string>& argv, const fs::path& cwd = {}, const fs::path& out = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::string o = out.empty() ? "/dev/null" : out.string();
    FILE* f = std::freopen(o.c_str(), "w", stdout);
    (void)f;
    if (out.empty()) { FILE* e = std::freopen("/dev/null", "w", stderr); (void)e; }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int st = 0;
  if (pid < 0 || ::waitpid(pid, &st, 0) < 0) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline bool same_tree(const fs::path& a, const fs::path& b) { return run({"diff", "-r", a.string(), b.string()}) == 0; }

// The names in a folder, to show that a step made nothing.
inline std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A project tree for the command-line modes: the build script and the
// engine stand-ins the test gives, and its version.
inline void write_stand_in_project(const fs::path& project, const std::string& build_script,
                                   const std::string& engine, const std::string& version) {
  fs::create_directories(project / "runtime");
  write_file(project / "build_zig.sh", build_script);
  write_file(project / "engine.sh", engine);
  write_file(project / "VERSION", version);
}

// Pseudo-random bytes, so deflate has work to do and sizes are exact.
inline std::string bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13; x ^= x >> 17; x ^= x << 5;
    c = static_cast<char>((x % 7 == 0) ? 'A' : (x & 0xFF));
  }
  return s;
}

// A small game folder with 8.3 upper-case names (as on the CD).
inline void make_game(const fs::path& dir) {
  write_file(dir / "PELLAM.EXE", bytes(70000, 1));
  write_file(dir / "INTRO.EXE", bytes(5000, 2));
  write_file(dir / "DATA" / "SCENE1.PCX", bytes(130000, 3));
  write_file(dir / "DATA" / "EMPTY.DAT", "");
  write_file(dir / "DATA" / "SUB" / "TEXT.TXT", std::string(9000, 'x'));
}

// ---- zip writer ----

struct ZipItem {
  std::string name;
  std::string data;
  std::uint16_t method = 8;  // 0 stored, 8 deflated, other: data stored raw under that number
  std::uint16_t flags = 0;
  // Overrides written into the central header (for damaged archives).
  std::int64_t central_uncompressed = -1;
  std::int64_t central_crc = -1;
  std::int64_t central_offset = -1;
};

inline std::string deflate_raw(const std::string& in) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, in.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline void put16(std::string& s, std::uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
inline void put32(std::string& s, std::uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); }

struct ZipOptions {
  std::int64_t eocd_count = -1;   // override of the entry count
  std::int64_t eocd_offset = -1;  // override of the central directory offset
};

inline std::string build_zip(const std::vector<ZipItem>& items, ZipOptions opt = {}) {
  std::string out, central;
  for (const auto& it : items) {
    std::string payload = it.method == 8 ? deflate_raw(it.data) : it.data;
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size())));
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    out += "PK\x03\x04";
    put16(out, 20); put16(out, it.flags); put16(out, it.method); put16(out, 0); put16(out, 0);
    put32(out, crc); put32(out, static_cast<std::uint32_t>(payload.size()));
    put32(out, static_cast<std::uint32_t>(it.data.size()));
    put16(out, static_cast<std::uint32_t>(it.name.size())); put16(out, 0);
    out += it.name;
    out += payload;
    central += "PK\x01\x02";
    put16(central, 20); put16(central, 20); put16(central, it.flags); put16(central, it.method);
    put16(central, 0); put16(central, 0);
    put32(central, it.central_crc >= 0 ? static_cast<std::uint32_t>(it.central_crc) : crc);
    put32(central, static_cast<std::uint32_t>(payload.size()));
    put32(central, it.central_uncompressed >= 0 ? static_cast<std::uint32_t>(it.central_uncompressed)
                                                 : static_cast<std::uint32_t>(it.data.size()));
    put16(central, static_cast<std::uint32_t>(it.name.size())); put16(central, 0); put16(central, 0);
    put16(central, 0); put16(central, 0); put32(central, 0);
    put32(central, it.central_offset >= 0 ? static_cast<std::uint32_t>(it.central_offset) : offset);
    central += it.name;
  }
  std::uint32_t cd_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  out += "PK\x05\x06";
  put16(out, 0); put16(out, 0);
  std::uint32_t count = opt.eocd_count >= 0 ? static_cast<std::uint32_t>(opt.eocd_count)
                                            : static_cast<std::uint32_t>(items.size());
  put16(out, count); put16(out, count);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, opt.eocd_offset >= 0 ? static_cast<std::uint32_t>(opt.eocd_offset) : cd_offset);
  put16(out, 0);
  return out;
}

}  // namespace copie_test
