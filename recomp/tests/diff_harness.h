// Two executions of the same 32-bit machine code: unicorn runs the bytes,
// and the recompiler's C, built with the runtime into a shared object, runs
// the translation. Both start from the same registers, flags and memory and
// end in a MachineState that the tests compare.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "le.h"
#include "rt_host.h"

namespace vxr::diff {

// Guest memory layout shared by both sides.
inline constexpr std::uint32_t kMemSize = 0x400000;
inline constexpr std::uint32_t kCodeBase = 0x10000;
inline constexpr std::uint32_t kDataBase = 0x200000;  // the data window
inline constexpr std::uint32_t kDataSize = 0x1000;
inline constexpr std::uint32_t kStackTop = 0x30f000;  // ESP when a case starts
inline constexpr std::uint32_t kStackLow = kStackTop - 0x200;  // stack window compared
inline constexpr std::uint32_t kStackHigh = kStackTop + 0x100;
inline constexpr std::uint32_t kSentinel = 0x3ff000;  // return address of every case
inline constexpr std::uint32_t kGdtBase = 0x3f0000;   // unicorn's descriptor table
inline constexpr std::uint16_t kFlatSelector = 0x10;  // a flat data segment there

// Status flags and DF.
inline constexpr std::uint32_t kFlagBits = 0x8d5u | 0x400u;

struct IoEvent {
  char kind;  // 'i' in, 'o' out, 'n' software interrupt, 'f' fault
  std::uint32_t a = 0, b = 0, c = 0;
  bool operator==(const IoEvent&) const = default;
};

// Segment registers compared and set per case: ES, DS, FS, GS.
inline constexpr int kDataSegs[4] = {0, 3, 4, 5};

struct MachineState {
  std::uint32_t regs[8] = {};
  std::uint32_t eflags = 0;
  std::uint16_t segs[6] = {};
  std::vector<std::uint8_t> data;   // the data window
  std::vector<std::uint8_t> stack;  // the stack window
  std::vector<IoEvent> trace;
  std::string end;  // "ret", "fault N", "trap", "exit N", or an error
};

struct StartState {
  std::uint32_t regs[8] = {};
  std::uint32_t eflags = 0x2;
  std::uint16_t segs[6] = {};  // only kDataSegs are used
  std::vector<std::uint8_t> data;   // kDataSize bytes
  std::vector<std::uint8_t> stack;  // kStackHigh - kStackLow bytes
};

// Runs a program with an argument list (no shell); output to log_path.
// Returns the exit status, or -1 when it could not start.
int run_command(const std::vector<std::string>& argv, const std::filesystem::path& log_path);
std::string read_text(const std::filesystem::path& path);

// nasm -f bin of the text; the error text on failure.
struct Assembled {
  std::vector<std::uint8_t> bytes;
  std::string error;
};
Assembled assemble(const std::string& source, const std::filesystem::path& work_dir);

// An image with one executable object at code_base holding `code`, plus
// 32-bit fixups at the given source addresses (pointing where the bytes
// there point), and a data object covering the rest of guest memory.
LeImage make_image(const std::vector<std::uint8_t>& code, std::uint32_t code_base,
                   const std::vector<std::uint32_t>& fixup_sources, std::uint32_t entry);

// The recompiled module: generated C of `image` built with the runtime into
// a shared object and loaded. error() is empty when it is usable.
class Recompiled {
 public:
  // module is the generated module name; the work folder receives the
  // generated files, the object files and the logs.
  static std::unique_ptr<Recompiled> build(const LeImage& image, const std::string& module,
                                           const std::filesystem::path& work_dir, std::string& error,
                                           const std::string& opt = "-O1");
  ~Recompiled();

  // Loads an image's objects into guest memory (after init).
  bool init(const LeImage& image);
  RtFn function(std::uint32_t address) const;
  // Runs the function at `address` from `start` with kSentinel pushed.
  MachineState run(std::uint32_t address, const StartState& start, bool io_hooks);
  // Runs from the image's entry with ESP given, to exit; output collected.
  MachineState run_program(std::uint32_t entry, std::uint32_t esp, std::string& output);
  std::vector<std::uint8_t> memory(std::uint32_t address, std::uint32_t size) const;
  const std::string& summary() const { return summary_; }
  const std::string& report() const { return report_; }

  struct Api;

 private:
  Recompiled() = default;
  void* handle_ = nullptr;
  std::unique_ptr<Api> api_;
  std::string summary_, report_;
};

// unicorn with the same memory layout.
class Emulator {
 public:
  Emulator();
  ~Emulator();
  bool ok() const { return uc_ != nullptr; }
  void load(const LeImage& image);
  MachineState run(std::uint32_t address, const StartState& start, bool io_hooks);
  MachineState run_program(std::uint32_t entry, std::uint32_t esp, std::string& output,
                           std::uint64_t timeout_us);
  std::vector<std::uint8_t> memory(std::uint32_t address, std::uint32_t size) const;
  std::uint16_t selector(int seg) const;

  struct Hooks;

 private:
  void* uc_ = nullptr;
  std::unique_ptr<Hooks> hooks_;
};

// Values the port-input hooks of both sides return.
std::uint32_t port_value(std::uint32_t port, int width);

std::string describe(const MachineState& s);

}  // namespace vxr::diff
