// Shared helpers of the recompiler's command-line, LE reader and discovery
// tests: scratch folders, whole-file I/O, running a program with an argument
// list, LE files from the fixture writer, and symbol maps of fixture builds.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace spine {

namespace fs = std::filesystem;

// A fresh folder under the build's scratch area, removed when it goes out
// of scope. Named after the running test and the process, so tests that
// ctest runs in parallel never share one.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "spine";
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = fs::path(VXR_TEST_TMP) / "spine" / (name + "." + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  const std::string s = read_text(p);
  return {s.begin(), s.end()};
}

inline void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
  write_text(p, std::string(b.begin(), b.end()));
}

struct RunResult {
  int status = -1;  // exit status, -1 when killed by a signal or not started
  std::string out;
  std::string err;
};

// Runs the program with exactly these arguments (no shell), stdout and
// stderr captured through files in `scratch`.
inline RunResult run(const std::vector<std::string>& argv, const fs::path& scratch, const fs::path& cwd = {}) {
  const fs::path out = scratch / ".run.out", err = scratch / ".run.err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return r;
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  r.out = read_text(out);
  r.err = read_text(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// An LE file from a JSON description, written by the fixture LE writer
// (fixtures/tools/lewriter.py; see spec_to_image there for the fields).
inline void write_le(const fs::path& out, const std::string& json_spec, const fs::path& scratch) {
  const fs::path spec = scratch / ".spec.json";
  write_text(spec, json_spec);
  const RunResult r = run({VXR_PYTHON, VXR_LEWRITER, spec.string(), out.string()}, scratch);
  ASSERT_EQ(r.status, 0) << r.err;
  fs::remove(spec);
}

// "name 0xaddress" lines written by c2le.py --map.
inline std::map<std::string, std::uint32_t> read_map(const fs::path& p) {
  std::map<std::string, std::uint32_t> m;
  std::istringstream in(read_text(p));
  std::string name, addr;
  while (in >> name >> addr) m[name] = static_cast<std::uint32_t>(std::stoul(addr, nullptr, 16));
  return m;
}

// An LE file with one executable object at 0x10000 holding `code` (hex),
// entered at its start, and a data object at 0x20000 for the stack.
inline std::string code_spec(const std::string& code_hex, const std::string& entry = "[1, 0]") {
  return R"({"objects": [{"base": "0x10000", "flags": "0x2005", "data": ")" + code_hex +
         R"("}, {"base": "0x20000", "flags": "0x2003", "data": "00000000", "vsize": "0x1000"}],
      "entry": )" + entry + R"(, "stack": [2, "0x1000"]})";
}

// Code whose entry calls n - 1 functions (each a lone ret): n functions.
inline std::string call_chain_hex(unsigned n) {
  std::string hex;
  auto byte = [&](unsigned b) {
    static const char* d = "0123456789abcdef";
    hex += d[(b >> 4) & 15];
    hex += d[b & 15];
  };
  const unsigned calls = n - 1, rets = 5 * calls;
  for (unsigned i = 0; i < calls; ++i) {
    const std::uint32_t rel = (rets + 1 + i) - (5 * i + 5);
    byte(0xe8);
    for (int k = 0; k < 4; ++k) byte((rel >> (8 * k)) & 0xff);
  }
  for (unsigned i = 0; i <= calls; ++i) byte(0xc3);
  return hex;
}

inline fs::path cases_dir() { return fs::path(VXR_BINARY_DIR) / "fixtures" / "cases"; }

}  // namespace spine
