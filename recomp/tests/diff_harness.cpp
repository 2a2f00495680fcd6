/*
 * Runs one x86 function two ways and records what each run leaves behind: as C recompiled from an
 * LeImage, compiled into a shared library and called through its runtime (Recompiled), or in a
 * unicorn 32-bit emulator (Emulator). Both fill a MachineState with the eight registers, eflags,
 * data segment selectors, the data and stack windows, an end text and a trace of port and
 * interrupt events, so the two can be compared. Port reads in both come from port_value, so the
 * same port gives both sides the same value. A run first copies in a StartState and ends when the
 * function returns to kSentinel or is stopped.
 */
#include "diff_harness.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unicorn/unicorn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "recomp.h"

extern char** environ;

namespace vxr::diff {
namespace fs = std::filesystem;

namespace {

// Stdin reads /dev/null, and stdout and stderr both go to the truncated log file. posix_spawnp
// searches PATH for argv[0]. Returns 0 on success and an error number otherwise; pid is only valid
// on 0.
int spawn(const std::vector<std::string>& argv, const fs::path& log_path, pid_t& pid) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

int wait_for(pid_t pid) {
  int status = 0;
  // Retries only when a signal interrupts the wait; any other error gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A normal exit gives its status; a child killed by a signal gives 128 plus the signal, e.g. 137
  // for signal 9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Runs the commands, at most `jobs` at a time; the first failure's log text.
std::string run_parallel(const std::vector<std::vector<std::string>>& commands,
                         const std::vector<fs::path>& logs, unsigned jobs) {
  // Pairs of child pid and the index of its command, so the right log is read when that child
  // ends.
  std::vector<std::pair<pid_t, std::size_t>> running;
  std::string failure;
  std::size_t next = 0;
  while (next < commands.size() || !running.empty()) {
    while (next < commands.size() && running.size() < jobs) {
      pid_t pid = 0;
      // A command that cannot be started counts as the first failure if none came before, and the
      // loop moves on to the next one.
      if (spawn(commands[next], logs[next], pid) != 0) {
        if (failure.empty()) failure = "cannot start " + commands[next][0];
        ++next;
        continue;
      }
      running.emplace_back(pid, next++);
    }
    if (running.empty()) break;
    int status = 0;
    // Reaps whichever child ends first; a pid not in the list is ignored, and the loop stops if
    // wait itself fails.
    pid_t done = wait(&status);
    if (done < 0) break;
    auto it = std::find_if(running.begin(), running.end(), [&](auto& p) { return p.first == done; });
    if (it == running.end()) continue;
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Only the first failing command's log is kept; later failures are still reaped but not
    // reported.
    if (!ok && failure.empty()) failure = read_text(logs[it->second]);
    running.erase(it);
  }
  return failure;
}

}  // namespace

int run_command(const std::vector<std::string>& argv, const fs::path& log_path) {
  pid_t pid = 0;
  if (spawn(argv, log_path, pid) != 0) return -1;
  return wait_for(pid);
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Assembled assemble(const std::string& source, const fs::path& work_dir) {
  Assembled out;
  fs::create_directories(work_dir);
  fs::path src = work_dir / "cases.asm", bin = work_dir / "cases.bin", log = work_dir / "nasm.log";
  {
    std::ofstream f(src, std::ios::binary);
    f << source;
  }
  // nasm's flat binary format writes only the assembled bytes, with no header.
  int rc = run_command({"nasm", "-f", "bin", "-o", bin.string(), src.string()}, log);
  if (rc != 0) {
    // The log is cut to 4000 characters to keep the error short.
    out.error = "nasm failed (" + std::to_string(rc) + "): " + read_text(log).substr(0, 4000);
    return out;
  }
  std::string bytes = read_text(bin);
  out.bytes.assign(bytes.begin(), bytes.end());
  return out;
}

// Builds a one-object image holding all of code at code_base. Each fixup source is an absolute
// address in that object, and its target is the 32-bit value already stored there: with base
// 0x1000 and source 0x1010, bytes 0x10 to 0x13 of code are read. Each source must leave four bytes
// before the end of code.
LeImage make_image(const std::vector<std::uint8_t>& code, std::uint32_t code_base,
                   const std::vector<std::uint32_t>& fixup_sources, std::uint32_t entry) {
  LeImage image;
  LeObject obj;
  obj.data = code;
  obj.base = code_base;
  obj.size = static_cast<std::uint32_t>(code.size());
  obj.flags = 0x2005;
  image.objects.push_back(obj);
  for (std::uint32_t s : fixup_sources) {
    std::uint32_t off = s - code_base, v = 0;
    std::memcpy(&v, code.data() + off, 4);
    image.fixups[s] = v;
  }
  image.entry = entry;
  image.initial_esp = kStackTop;
  return image;
}

std::uint32_t port_value(std::uint32_t port, int width) {
  // Depends only on port and width, so the recompiled runtime and the emulator get the same value
  // for the same read. The result is cut to the access width: for width 8 only the low byte is
  // kept.
  std::uint32_t v = (port * 0x9e3779b1u) ^ 0x5a5aa5a5u ^ static_cast<std::uint32_t>(width);
  return width == 8 ? (v & 0xffu) : width == 16 ? (v & 0xffffu) : v;
}

std::string describe(const MachineState& s) {
  static const char* names[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
  std::ostringstream o;
  o << std::hex;
  for (int i = 0; i < 8; ++i) o << names[i] << "=" << s.regs[i] << " ";
  // Indices 0, 3, 4 and 5 are ES, DS, FS and GS, the order of kSegRegs below.
  o << "eflags=" << s.eflags << " es=" << s.segs[0] << " ds=" << s.segs[3] << " fs=" << s.segs[4]
    << " gs=" << s.segs[5] << " end=" << s.end;
  for (const auto& e : s.trace) o << " [" << e.kind << " " << e.a << " " << e.b << " " << e.c << "]";
  return o.str();
}

// ---------------------------------------------------------------- recompiled

struct Recompiled::Api {
  // Runtime entry points, looked up by name in the compiled library by build.
  int (*init)(uint32_t);
  uint8_t* (*mem)(void);
  int (*load)(uint32_t, const void*, uint32_t);
  int (*add_fn_table)(const FnEntry*, unsigned);
  RtFn (*lookup)(uint32_t);
  uint32_t (*get_reg)(int);
  void (*set_reg)(int, uint32_t);
  uint32_t (*get_eflags)(void);
  void (*set_eflags)(uint32_t);
  void (*set_seg)(int, uint16_t);
  uint16_t (*get_seg)(int);
  RtOutcome (*call)(RtFn, uint32_t);
  void (*set_ports)(RtPortIn, RtPortOut, void*);
  void (*set_int_hook)(RtIntHook, void*);
  void (*set_output)(RtOutputSink, void*);
  void (*set_budget)(uint64_t);
  void (*shutdown)(void);
};

namespace {

template <class F>
bool bind(void* handle, const char* name, F& out) {
  // A missing symbol leaves out null, so the && chain in build stops at the first name not found.
  out = reinterpret_cast<F>(dlsym(handle, name));
  return out != nullptr;
}

// The port and output callbacks get no useful user pointer, so the run in progress is reached
// through these globals. They are set only for the length of one call.
std::vector<IoEvent>* g_trace = nullptr;  // the run in progress (single-threaded tests)
std::string* g_output = nullptr;

uint32_t c_port_in(void*, uint16_t port, int width) {
  uint32_t v = port_value(port, width);
  if (g_trace) g_trace->push_back({'i', port, static_cast<std::uint32_t>(width), v});
  return v;
}
void c_port_out(void*, uint16_t port, uint32_t value, int width) {
  if (g_trace) g_trace->push_back({'o', port, static_cast<std::uint32_t>(width), value});
}
// The runtime gets the Api as user data so EAX can be read for the trace. Returns 1, handled, only
// while a trace is being recorded; otherwise 0.
int c_int_hook(void* user, uint8_t number) {
  if (!g_trace) return 0;
  auto* api = static_cast<Recompiled::Api*>(user);
  g_trace->push_back({'n', number, api->get_reg(0), 0});
  return 1;
}
void c_output(void*, int, const char* data, size_t size) {
  if (g_output) g_output->append(data, size);
}

std::string end_text(const RtOutcome& o) {
  switch (o.stop) {
    case RT_RETURNED: return "ret";
    case RT_EXITED: return "exit " + std::to_string(o.exit_code);
    case RT_TRAPPED: return "trap";
    case RT_FAULTED: {
      // A CPU fault names the faulting instruction, as unicorn's EIP does.
      std::ostringstream t;
      t << "fault at 0x" << std::hex << o.address;
      // For a divide fault the text is just "fault at 0x…", the same form the emulator gives when
      // interrupt 0 ends its run; other faults add the runtime's message.
      if (o.detail != RT_FAULT_DIVIDE) t << " (" << o.message << ")";
      return t.str();
    }
    default: return std::string("stopped: ") + o.message;
  }
}

}  // namespace

std::unique_ptr<Recompiled> Recompiled::build(const LeImage& image, const std::string& module,
                                              const fs::path& work_dir, std::string& error,
                                              const std::string& opt) {
  fs::path gen = work_dir / "gen", obj = work_dir / "obj";
  std::error_code ec;
  // Old generated sources and objects are removed first, so no file from an earlier build is
  // compiled or linked.
  fs::remove_all(gen, ec);
  fs::remove_all(obj, ec);
  fs::create_directories(gen);
  fs::create_directories(obj);
  const fs::path runtime = fs::path(VXR_SOURCE_DIR) / "runtime";

  auto rc = create_recompiler(image);
  if (!rc) {
    error = "create_recompiler: " + rc.error();
    return nullptr;
  }
  auto summary = run_recompile(*rc, runtime, gen, module, "F", "fr");
  if (!summary) {
    error = "run_recompile: " + summary.error();
    return nullptr;
  }
  // Any return from here on destroys self, whose destructor calls shutdown only once the Api is
  // bound and closes the library only once it is open.
  std::unique_ptr<Recompiled> self(new Recompiled());
  self->summary_ = *summary;
  self->report_ = read_text(gen / "rapport.txt");

  std::vector<std::vector<std::string>> commands;
  std::vector<fs::path> logs;
  std::vector<std::string> objects;
  auto add = [&](const fs::path& src, bool generated) {
    // The .gen.o and .rt.o suffixes keep a generated file and a runtime file with the same stem
    // from writing the same object.
    fs::path o = obj / (src.stem().string() + (generated ? ".gen.o" : ".rt.o"));
    std::vector<std::string> cmd = {"cc", "-std=c11", opt, "-fPIC", "-Wall", "-Werror", "-I", runtime.string(),
                                    "-I", gen.string(), "-c", src.string(), "-o", o.string()};
    // Inserted after -Werror, so unused labels in generated code do not fail the build.
    if (generated) cmd.insert(cmd.begin() + 6, "-Wno-unused-label");
    commands.push_back(cmd);
    logs.push_back(o.string() + ".log");
    objects.push_back(o.string());
  };
  for (const auto& e : fs::directory_iterator(gen))
    if (e.path().extension() == ".c") add(e.path(), true);
  for (const auto& e : fs::directory_iterator(runtime))
    if (e.path().extension() == ".c") add(e.path(), false);
  // At most four compilers run at once; the first failing log is cut to 6000 characters below.
  std::string failure = run_parallel(commands, logs, 4);
  if (!failure.empty()) {
    error = "compile failed: " + failure.substr(0, 6000);
    return nullptr;
  }
  fs::path so = work_dir / (module + ".so");
  // -Bsymbolic binds the library's calls to its own functions inside itself rather than to symbols
  // from other loaded libraries.
  std::vector<std::string> link = {"cc", "-shared", "-Wl,-Bsymbolic", "-o", so.string()};
  link.insert(link.end(), objects.begin(), objects.end());
  link.push_back("-lm");
  if (run_command(link, work_dir / "link.log") != 0) {
    error = "link failed: " + read_text(work_dir / "link.log");
    return nullptr;
  }
  // RTLD_NOW resolves all undefined symbols here, so a library that does not resolve fails at
  // dlopen and not at a later call.
  self->handle_ = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!self->handle_) {
    error = std::string("dlopen: ") + dlerror();
    return nullptr;
  }
  self->api_ = std::make_unique<Api>();
  Api& a = *self->api_;
  void* h = self->handle_;
  bool ok = bind(h, "rt_init", a.init) && bind(h, "rt_mem", a.mem) && bind(h, "rt_load", a.load) &&
            bind(h, "rt_add_fn_table", a.add_fn_table) && bind(h, "rt_lookup_fn", a.lookup) &&
            bind(h, "rt_get_reg", a.get_reg) && bind(h, "rt_set_reg", a.set_reg) &&
            bind(h, "rt_get_eflags", a.get_eflags) && bind(h, "rt_set_eflags", a.set_eflags) &&
            bind(h, "rt_set_seg_selector", a.set_seg) && bind(h, "rt_get_seg", a.get_seg) && bind(h, "rt_call", a.call) &&
            bind(h, "rt_set_ports", a.set_ports) && bind(h, "rt_set_int_hook", a.set_int_hook) &&
            bind(h, "rt_set_output", a.set_output) && bind(h, "rt_set_poll_budget", a.set_budget) &&
            bind(h, "rt_shutdown", a.shutdown);
  // The function table and its count are named after the module, e.g. module "m" gives m_fn_table
  // and m_fn_count.
  auto* table = static_cast<const FnEntry*>(dlsym(h, (module + "_fn_table").c_str()));
  auto* count = static_cast<const unsigned*>(dlsym(h, (module + "_fn_count").c_str()));
  if (!ok || !table || !count) {
    error = "missing symbols in " + so.string();
    return nullptr;
  }
  // Memory is set up before the table is added; either call failing makes the whole build fail.
  if (a.init(kMemSize) != 0 || a.add_fn_table(table, *count) != 0) {
    error = "runtime set-up failed";
    return nullptr;
  }
  return self;
}

Recompiled::~Recompiled() {
  if (api_ && api_->shutdown) api_->shutdown();
  if (handle_) dlclose(handle_);
}

bool Recompiled::init(const LeImage& image) {
  if (api_->init(kMemSize) != 0) return false;
  for (const auto& o : image.objects) {
    // Loading is cut at the end of memory: an object at kMemSize - 16 with 64 bytes of data loads
    // only 16 of them.
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(o.data.size(), kMemSize - o.base));
    if (api_->load(o.base, o.data.data(), n) != 0) return false;
  }
  return true;
}

RtFn Recompiled::function(std::uint32_t address) const { return api_->lookup(address); }

std::vector<std::uint8_t> Recompiled::memory(std::uint32_t address, std::uint32_t size) const {
  const std::uint8_t* m = api_->mem();
  // Copies straight from the runtime's memory; the range must lie inside the kMemSize bytes given
  // to rt_init.
  return std::vector<std::uint8_t>(m + address, m + address + size);
}

MachineState Recompiled::run(std::uint32_t address, const StartState& start, bool io_hooks) {
  MachineState s;
  Api& a = *api_;
  RtFn fn = a.lookup(address);
  if (!fn) {
    s.end = "no function";
    return s;
  }
  std::uint8_t* m = a.mem();
  // Only the data window and the stack window are reset between cases; the rest of memory, with
  // the loaded code, keeps its contents.
  std::memcpy(m + kDataBase, start.data.data(), kDataSize);
  std::memcpy(m + kStackLow, start.stack.data(), kStackHigh - kStackLow);
  for (int i = 0; i < 8; ++i) a.set_reg(i, start.regs[i]);
  for (int n : kDataSegs) a.set_seg(n, start.segs[n]);
  a.set_eflags(start.eflags);
  // A poll budget of one million is set for each case, while run_program sets 0.
  a.set_budget(1000000);
  g_trace = &s.trace;
  if (io_hooks) {
    a.set_ports(c_port_in, c_port_out, nullptr);
    a.set_int_hook(c_int_hook, api_.get());
  }
  // kSentinel is passed as the return address, the same value the emulator pushes, so a plain ret
  // ends both runs the same way.
  RtOutcome out = a.call(fn, kSentinel);
  // Hooks are cleared after every run, so a later case without io does not reach the port and
  // interrupt callbacks.
  a.set_ports(nullptr, nullptr, nullptr);
  a.set_int_hook(nullptr, nullptr);
  g_trace = nullptr;
  for (int i = 0; i < 8; ++i) s.regs[i] = a.get_reg(i);
  for (int n : kDataSegs) s.segs[n] = a.get_seg(n);
  s.eflags = a.get_eflags();
  s.data.assign(m + kDataBase, m + kDataBase + kDataSize);
  s.stack.assign(m + kStackLow, m + kStackHigh);
  s.end = end_text(out);
  return s;
}

MachineState Recompiled::run_program(std::uint32_t entry, std::uint32_t esp, std::string& output) {
  MachineState s;
  Api& a = *api_;
  RtFn fn = a.lookup(entry);
  if (!fn) {
    s.end = "no function";
    return s;
  }
  // Only ESP and eflags are set; the other registers and memory stay as the earlier load or runs
  // left them.
  a.set_reg(4, esp);
  a.set_eflags(0x202);
  a.set_budget(0);
  g_output = &output;
  a.set_output(c_output, nullptr);
  RtOutcome out = a.call(fn, kSentinel);
  a.set_output(nullptr, nullptr);
  g_output = nullptr;
  for (int i = 0; i < 8; ++i) s.regs[i] = a.get_reg(i);
  s.eflags = a.get_eflags();
  s.end = end_text(out);
  return s;
}

// ------------------------------------------------------------------ unicorn

struct Emulator::Hooks {
  // Unicorn handles of the interrupt hook and of the per-run in and out hooks.
  uc_hook intr = 0, in = 0, out = 0;
  std::vector<IoEvent>* trace = nullptr;
  std::string* output = nullptr;
  // Set by a hook that stops the run; empty means no hook ended it.
  std::string end;
};

namespace {

// Same order as MachineState::regs and the names in describe.
constexpr int kRegs[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                          UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};

// Indexed by the segment numbers of MachineState::segs, e.g. 3 is DS.
constexpr int kSegRegs[6] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                             UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

std::uint32_t reg(uc_engine* uc, int id) {
  std::uint32_t v = 0;
  uc_reg_read(uc, id, &v);
  return v;
}
void set_reg(uc_engine* uc, int id, std::uint32_t v) { uc_reg_write(uc, id, &v); }

void on_interrupt(uc_engine* uc, uint32_t intno, void* user) {
  auto* h = static_cast<Emulator::Hooks*>(user);
  // Function calls through interrupt 0x21 are served only in program runs, where output is set; AH
  // chooses the call.
  if (intno == 0x21 && h->output) {
    std::uint32_t eax = reg(uc, UC_X86_REG_EAX);
    std::uint32_t ah = (eax >> 8) & 0xff;
    if (ah == 0x4c) {
      // Ends the run with the low byte of EAX as the exit code.
      h->end = "exit " + std::to_string(eax & 0xff);
      uc_emu_stop(uc);
      return;
    }
    if (ah == 0x40) {
      // Writes ECX bytes from address EDX. Text for handles 1 and 2 is added to the output; any
      // other handle is read and dropped.
      std::uint32_t count = reg(uc, UC_X86_REG_ECX), at = reg(uc, UC_X86_REG_EDX);
      std::uint32_t handle = reg(uc, UC_X86_REG_EBX) & 0xffff;
      std::string text(count, '\0');
      // An unreadable buffer ends the run with "fault 14" and writes nothing.
      if (count && uc_mem_read(uc, at, text.data(), count) != UC_ERR_OK) {
        h->end = "fault 14";
        uc_emu_stop(uc);
        return;
      }
      if (handle == 1 || handle == 2) h->output->append(text);
      return;  // registers and flags kept, as the runtime keeps them
    }
  }
  // Software interrupts of the port/interrupt batch; CPU exceptions end the run.
  bool exception = intno < 0x10 && intno != 3 && intno != 4;
  // In case runs a software interrupt is only recorded with EAX and execution goes on; an
  // exception, or any interrupt not served above in a program run, ends the run at EIP.
  if (h->trace && !exception && !h->output) {
    h->trace->push_back({'n', intno, reg(uc, UC_X86_REG_EAX), 0});
    return;
  }
  std::ostringstream t;
  t << "fault at 0x" << std::hex << reg(uc, UC_X86_REG_EIP);
  h->end = t.str();
  uc_emu_stop(uc);
}

uint32_t on_in(uc_engine*, uint32_t port, int size, void* user) {
  auto* h = static_cast<Emulator::Hooks*>(user);
  // Unicorn gives the access size in bytes; it is turned into bits to match the runtime's width,
  // and the port is cut to 16 bits.
  std::uint32_t v = port_value(port & 0xffff, size * 8);
  if (h->trace) h->trace->push_back({'i', port & 0xffff, static_cast<std::uint32_t>(size * 8), v});
  return v;
}
void on_out(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
  auto* h = static_cast<Emulator::Hooks*>(user);
  // The written value is masked to the access size, e.g. an 8-bit out keeps only the low byte.
  std::uint32_t m = size == 1 ? 0xffu : size == 2 ? 0xffffu : 0xffffffffu;
  if (h->trace) h->trace->push_back({'o', port & 0xffff, static_cast<std::uint32_t>(size * 8), value & m});
}

// Without an interrupt table a CPU fault can end the run without reaching the
// interrupt hook; EIP then still points at the faulting instruction.
std::string stopped_text(uc_engine* uc) {
  std::ostringstream t;
  t << "fault at 0x" << std::hex << reg(uc, UC_X86_REG_EIP);
  return t.str();
}

}  // namespace

Emulator::Emulator() : hooks_(std::make_unique<Hooks>()) {
  uc_engine* uc = nullptr;
  // If opening or mapping fails, uc_ stays null.
  if (uc_open(UC_ARCH_X86, UC_MODE_32, &uc) != UC_ERR_OK) return;
  // One read, write and execute mapping covers the whole kMemSize range from address 0.
  if (uc_mem_map(uc, 0, kMemSize, UC_PROT_ALL) != UC_ERR_OK) {
    uc_close(uc);
    return;
  }
  // Begin 1 and end 0 is unicorn's form for a hook over all addresses.
  uc_hook_add(uc, &hooks_->intr, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), hooks_.get(), 1, 0);
  // A descriptor table with flat segments, so that segment loads of
  // kFlatSelector work as on the game's flat machine.
  const std::uint8_t gdt[24] = {0, 0, 0, 0, 0, 0, 0, 0,                         // null
                                0xff, 0xff, 0, 0, 0, 0x9a, 0xcf, 0,             // 0x08 code
                                0xff, 0xff, 0, 0, 0, 0x92, 0xcf, 0};            // 0x10 data
  uc_mem_write(uc, kGdtBase, gdt, sizeof gdt);
  // The table's limit is its size minus one, 23 for three eight-byte entries.
  uc_x86_mmr gdtr{0, kGdtBase, sizeof gdt - 1, 0};
  uc_reg_write(uc, UC_X86_REG_GDTR, &gdtr);
  // Every data segment from that table, so that later loads change nothing
  // but the selector (SS among them: its hidden size would otherwise turn
  // 16-bit after the first segment load).
  for (int id : {UC_X86_REG_SS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_FS, UC_X86_REG_GS}) {
    std::uint32_t sel = kFlatSelector;
    uc_reg_write(uc, id, &sel);
  }
  // uc_ is set only after all set-up, so the early returns leave it null.
  uc_ = uc;
}

Emulator::~Emulator() {
  if (uc_) uc_close(static_cast<uc_engine*>(uc_));
}

void Emulator::load(const LeImage& image) {
  auto* uc = static_cast<uc_engine*>(uc_);
  for (const auto& o : image.objects) {
    // Cut at the end of memory as in Recompiled::init.
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(o.data.size(), kMemSize - o.base));
    uc_mem_write(uc, o.base, o.data.data(), n);
  }
}

std::vector<std::uint8_t> Emulator::memory(std::uint32_t address, std::uint32_t size) const {
  std::vector<std::uint8_t> out(size);
  uc_mem_read(static_cast<uc_engine*>(uc_), address, out.data(), size);
  return out;
}

std::uint16_t Emulator::selector(int seg) const {
  return static_cast<std::uint16_t>(reg(static_cast<uc_engine*>(uc_), kSegRegs[seg]));
}

MachineState Emulator::run(std::uint32_t address, const StartState& start, bool io_hooks) {
  auto* uc = static_cast<uc_engine*>(uc_);
  MachineState s;
  uc_mem_write(uc, kDataBase, start.data.data(), kDataSize);
  uc_mem_write(uc, kStackLow, start.stack.data(), kStackHigh - kStackLow);
  for (int i = 0; i < 8; ++i) set_reg(uc, kRegs[i], start.regs[i]);
  // Segment registers are not written: without descriptor tables a write
  // breaks unicorn's memory accesses. The cases only load the null selector
  // that unicorn starts with, and the C side starts from start.segs.
  std::uint32_t esp = start.regs[4] - 4, sentinel = kSentinel;
  uc_mem_write(uc, esp, &sentinel, 4);
  set_reg(uc, UC_X86_REG_ESP, esp);
  set_reg(uc, UC_X86_REG_EFLAGS, start.eflags);
  // The trace is set even without io_hooks, so software interrupts are still recorded by
  // on_interrupt.
  hooks_->trace = &s.trace;
  hooks_->output = nullptr;
  hooks_->end.clear();
  if (io_hooks) {
    // The in and out hooks exist only for the length of an io run and are removed right after it.
    uc_hook_add(uc, &hooks_->in, UC_HOOK_INSN, reinterpret_cast<void*>(on_in), hooks_.get(), 1, 0, UC_X86_INS_IN);
    uc_hook_add(uc, &hooks_->out, UC_HOOK_INSN, reinterpret_cast<void*>(on_out), hooks_.get(), 1, 0,
                UC_X86_INS_OUT);
  }
  // A time limit, not an instruction count: counting installs a code hook.
  uc_err err = uc_emu_start(uc, address, kSentinel, 5'000'000, 0);
  if (io_hooks) {
    uc_hook_del(uc, hooks_->in);
    uc_hook_del(uc, hooks_->out);
  }
  hooks_->trace = nullptr;
  for (int i = 0; i < 8; ++i) s.regs[i] = reg(uc, kRegs[i]);
  for (int n : kDataSegs) s.segs[n] = static_cast<std::uint16_t>(reg(uc, kSegRegs[n]));
  s.eflags = reg(uc, UC_X86_REG_EFLAGS);
  s.data = memory(kDataBase, kDataSize);
  s.stack = memory(kStackLow, kStackHigh - kStackLow);
  // End text from a hook comes first, then a unicorn error. A run that stopped without reaching
  // the sentinel, e.g. after the time limit, is reported as a fault at EIP.
  if (!hooks_->end.empty())
    s.end = hooks_->end;
  else if (err != UC_ERR_OK)
    s.end = std::string("unicorn: ") + uc_strerror(err);
  else if (reg(uc, UC_X86_REG_EIP) != kSentinel)
    s.end = stopped_text(uc);
  else
    s.end = "ret";
  return s;
}

MachineState Emulator::run_program(std::uint32_t entry, std::uint32_t esp, std::string& output,
                                   std::uint64_t timeout_us) {
  auto* uc = static_cast<uc_engine*>(uc_);
  MachineState s;
  std::uint32_t sentinel = kSentinel;
  // As in run, the sentinel is pushed below the given ESP as the return address of the entry
  // function.
  esp -= 4;
  uc_mem_write(uc, esp, &sentinel, 4);
  set_reg(uc, UC_X86_REG_ESP, esp);
  set_reg(uc, UC_X86_REG_EFLAGS, 0x202);
  hooks_->trace = nullptr;
  hooks_->output = &output;
  hooks_->end.clear();
  // The caller's timeout_us limits the run; as in run, 0 counts no instructions.
  uc_err err = uc_emu_start(uc, entry, kSentinel, timeout_us, 0);
  hooks_->output = nullptr;
  for (int i = 0; i < 8; ++i) s.regs[i] = reg(uc, kRegs[i]);
  s.eflags = reg(uc, UC_X86_REG_EFLAGS);
  if (!hooks_->end.empty())
    s.end = hooks_->end;
  else if (err != UC_ERR_OK)
    s.end = std::string("unicorn: ") + uc_strerror(err);
  else if (reg(uc, UC_X86_REG_EIP) != kSentinel)
    s.end = "stopped";
  else
    s.end = "ret";
  return s;
}

}  // namespace vxr::diff
