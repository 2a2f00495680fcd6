/*
 * Builds reproducible x86 test cases from a seed and assembles them into one image. Gen draws
 * values, registers and memory operands from a std::mt19937; whenever it builds a memory operand,
 * it writes that operand's base and index registers into the case's StartState. Each family
 * function appends Cases that pair an instruction body with a start state and the mask of flags to
 * compare afterwards. generate_cases calls the families in a fixed order, so a seed always yields
 * the same list. cases_source lays the cases out as labelled routines, followed by a function
 * table, a fixup list and two counts; build_case_image reads those counts back from the tail of
 * the assembled bytes.
 */
#include "diff_gen.h"

#include <cstring>
#include <random>
#include <sstream>

namespace vxr::diff {
namespace {

// EFLAGS bits for carry, parity, adjust, zero, sign, direction and overflow. ALL is the mask
// compared when an instruction defines every one of them.
constexpr std::uint32_t CF = 0x1, PF = 0x4, AF = 0x10, ZF = 0x40, SF = 0x80, DF = 0x400, OF = 0x800;
constexpr std::uint32_t ALL = CF | PF | AF | ZF | SF | OF | DF;

const char* const kR32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kR16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kR8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};

const char* const kConds[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                "s", "ns", "p", "np", "l", "ge", "le", "g"};

// Returns the flags a condition code reads, so that a condition is only tested after a producer
// that defines them all. The fall-through covers le and g. For example, "be" needs CF|ZF, so it is
// skipped after mul, which defines only CF|OF|DF.
std::uint32_t cond_needs(const std::string& cc) {
  if (cc == "o" || cc == "no") return OF;
  if (cc == "b" || cc == "ae") return CF;
  if (cc == "e" || cc == "ne") return ZF;
  if (cc == "be" || cc == "a") return CF | ZF;
  if (cc == "s" || cc == "ns") return SF;
  if (cc == "p" || cc == "np") return PF;
  if (cc == "l" || cc == "ge") return SF | OF;
  return ZF | SF | OF;
}

std::string hex(std::uint64_t v) {
  std::ostringstream o;
  o << "0x" << std::hex << v;
  return o.str();
}

const char* size_word(int w) { return w == 8 ? "byte" : w == 16 ? "word" : "dword"; }
// Width 32 is handled apart because 1u << 32 is undefined; width 16 gives 0xffff.
std::uint32_t mask_of(int w) { return w == 32 ? 0xffffffffu : (1u << w) - 1u; }

// Register names by width and index 0..7 (8-bit: al cl dl bl ah ch dh bh).
const char* reg_name(int w, int i) { return w == 8 ? kR8[i] : w == 16 ? kR16[i] : kR32[i]; }

struct Gen {
  std::mt19937 rng;
  explicit Gen(std::uint32_t seed) : rng(seed) {}

  std::uint32_t any() { return static_cast<std::uint32_t>(rng()); }
  // Uses modulo to give 0..n-1; n must be positive.
  int below(int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
  }

  // About 40% of values come from the boundary table and the rest are random; 15% are then
  // replaced by 0..31. The result is cut to the width, so 0x7fffffff at width 8 becomes 0xff.
  std::uint32_t value(int w) {
    static const std::uint32_t edges[] = {0,      1,          2,          0x7f,       0x80,      0xff,
                                          0x7fff, 0x8000,     0xffff,     0x7fffffff, 0x80000000, 0xffffffff,
                                          0xfffe, 0xfffffffe, 0x10,       0x0f};
    std::uint32_t v = chance(40) ? edges[below(16)] : any();
    if (chance(15)) v = any() & 0x1f;
    return v & mask_of(w);
  }

  StartState start() {
    StartState s;
    for (int i = 0; i < 8; ++i) s.regs[i] = value(32);
    // ESP always starts at kStackTop, so pushes land in the random stack bytes filled below.
    s.regs[4] = kStackTop;
    // Bit 1 of EFLAGS is always set; DF starts clear because it is not in the random part.
    s.eflags = 0x2 | (any() & (CF | PF | AF | ZF | SF | OF));
    s.data.resize(kDataSize);
    for (auto& b : s.data) b = static_cast<std::uint8_t>(rng());
    s.stack.resize(kStackHigh - kStackLow);
    for (auto& b : s.stack) b = static_cast<std::uint8_t>(rng());
    return s;
  }

  // A memory operand inside the data window; sets its base (and index)
  // registers in the start state. Bases are EBX, EBP, ESI or EDI.
  std::string mem(StartState& s, int w, bool with_size = true) {
    // Register indexes 3, 5, 6 and 7 are EBX, EBP, ESI and EDI.
    static const int bases[4] = {3, 5, 6, 7};
    int base = bases[below(4)];
    // The base lies in kDataBase+0x400..0xaff. With an index of at most 0x3f*8 and a displacement
    // of -0x100..0xff, the address spans offsets 0x300..0xdf6.
    s.regs[base] = kDataBase + 0x400 + static_cast<std::uint32_t>(below(0x700));
    std::string text = kR32[base];
    if (chance(50)) {
      // The index is ESI, or EDI when the base is ESI, so it never equals the base. EBX is chosen
      // instead about 30% of the time unless EBX is already the base.
      int index = base == 6 ? 7 : 6;
      if (base != 3 && chance(30)) index = 3;
      static const int scales[4] = {1, 2, 4, 8};
      int scale = scales[below(4)];
      s.regs[index] = static_cast<std::uint32_t>(below(0x40));
      if (index == 3) s.regs[3] = static_cast<std::uint32_t>(below(0x40));
      if (index == 3 && base == 3) index = 6;
      text += std::string("+") + kR32[index] + "*" + std::to_string(scale);
    }
    // A zero displacement is written only half the time, so both the "[ebx]" and "[ebx+0x0]"
    // spellings occur.
    int disp = below(0x200) - 0x100;
    if (disp != 0 || chance(50)) text += disp < 0 ? "-" + hex(static_cast<std::uint32_t>(-disp)) : "+" + hex(static_cast<std::uint32_t>(disp));
    // Without the size keyword, the register in the other operand sets the width.
    return with_size ? std::string(size_word(w)) + " [" + text + "]" : "[" + text + "]";
  }

  // A general register of width w, not ESP; `scratch` restricts to
  // EAX, ECX, EDX (and AH, CH, DH) for cases that also use memory.
  std::string reg(int w, bool scratch) {
    // EAX, ECX and EDX are never used as a base or index by mem, so writing these scratch
    // registers cannot move the address being tested.
    if (scratch) {
      static const int s32[3] = {0, 1, 2};
      static const int s8[6] = {0, 1, 2, 4, 5, 6};
      return w == 8 ? kR8[s8[below(6)]] : reg_name(w, s32[below(3)]);
    }
    int i;
    // ESP is excluded for 16 and 32 bits; at 8 bits index 4 is AH, which is allowed.
    do i = below(8);
    while (w != 8 && i == 4);
    return reg_name(w, i);
  }
  int width() {
    static const int ws[3] = {8, 16, 32};
    return ws[below(3)];
  }
};

// The case's address is left unset here; build_case_image fills it after assembly.
Case make(const std::string& family, const std::string& body, const StartState& s, std::uint32_t mask) {
  Case c;
  c.family = family;
  c.body = body;
  c.start = s;
  c.flag_mask = mask;
  return c;
}

// ------------------------------------------------------------- ALU forms

// "op dst, src" in one of five operand forms; returns the instruction.
std::string binary(Gen& g, StartState& s, const std::string& op, int w) {
  // The five forms are reg,reg; reg,imm; reg,mem; mem,reg; and mem,imm. Forms 2 and 3 pair memory
  // with a scratch register.
  int form = g.below(5);
  switch (form) {
    case 0: return op + " " + g.reg(w, false) + ", " + g.reg(w, false);
    case 1: return op + " " + g.reg(w, false) + ", " + hex(g.value(w));
    case 2: return op + " " + g.reg(w, true) + ", " + g.mem(s, w, false);
    case 3: return op + " " + g.mem(s, w) + ", " + g.reg(w, true);
    default: return op + " " + g.mem(s, w) + ", " + hex(g.value(w));
  }
}

void alu(Gen& g, std::vector<Case>& out) {
  static const std::vector<std::string> ops = {"add", "adc", "sub", "sbb", "cmp", "and", "or", "xor", "test"};
  for (const auto& op : ops)
    for (int w : {8, 16, 32})
      for (int k = 0; k < 4; ++k) {
        StartState s = g.start();
        std::string insn = binary(g, s, op, w);
        // Only form 2 contains ", [" (forms 3 and 4 read "byte [" and so on). That test with a
        // memory source is replaced by a register-register test.
        if (op == "test" && insn.find(", [") != std::string::npos) insn = "test " + g.reg(w, true) + ", " + g.reg(w, false);
        bool logic = op == "and" || op == "or" || op == "xor" || op == "test";
        // The logic operations leave AF undefined, so it is masked out.
        out.push_back(make("alu", insn, s, logic ? ALL & ~AF : ALL));
      }
  // xor of a register with itself, sub of ESP
  for (int w : {8, 16, 32}) {
    StartState s = g.start();
    std::string r = g.reg(w, false);
    // Xor of a register with itself: always zero, with the flags of a zero result.
    out.push_back(make("alu", "xor " + r + ", " + r, s, ALL & ~AF));
  }
  StartState s = g.start();
  // ESP drops by 0x10 and comes back, with a store in between through the lowered ESP.
  out.push_back(make("alu", "sub esp, 0x10\nmov [esp+4], eax\nadd esp, 0x10", s, ALL));
  for (const std::string op : {"inc", "dec", "neg", "not"})
    for (int w : {8, 16, 32})
      for (int k = 0; k < 3; ++k) {
        StartState st = g.start();
        std::string target = k == 2 ? g.mem(st, w) : g.reg(w, false);
        // The third case of each width uses a memory target. Not still gets the ALL mask, so all
        // flags must come through unchanged.
        out.push_back(make("alu", op + " " + target, st, ALL));
      }
}

// -------------------------------------------------------------- shifts

std::uint32_t shift_mask(const std::string& op, int w, std::uint32_t count) {
  // The count is taken to 5 bits. A zero count changes no flags, so all of them are compared. For
  // example, a count of 33 acts as 1 and keeps OF in the mask.
  std::uint32_t n = count & 31u;
  if (n == 0) return ALL;
  // Tracing the expression: "rol" and "ror" take the first branch and give true; "rcl" and "rcr"
  // take the second branch and give true; every other op gives false. So rotate covers exactly the
  // four rotates.
  bool rotate = op[0] == 'r' && op != "rcl" && op != "rcr" ? (op == "rol" || op == "ror") : (op == "rcl" || op == "rcr");
  std::uint32_t m = ALL & ~AF;
  if (rotate) m = ALL;  // rotates leave SF, ZF, PF, AF alone
  // OF is compared only for a count of 1.
  if (n != 1) m &= ~OF;
  // Shl, sal and shr on 8 or 16 bits by at least the width drop CF. For example, "shl ax, 17"
  // gives n=17 ≥ 16, so CF is masked out.
  if ((op == "shl" || op == "sal" || op == "shr") && w < 32 && n >= static_cast<std::uint32_t>(w)) m &= ~CF;
  return m;
}

void shifts(Gen& g, std::vector<Case>& out) {
  static const std::vector<std::string> ops = {"shl", "sal", "shr", "sar", "rol", "ror", "rcl", "rcr"};
  for (const auto& op : ops)
    for (int w : {8, 16, 32})
      for (int k = 0; k < 5; ++k) {
        StartState s = g.start();
        std::string target = k == 4 ? g.mem(s, w) : g.reg(w, true);
        // The count lives in CL, so a target aliasing ECX (CL, CX, ECX or CH) is replaced by
        // AL/AX/EAX.
        if (target == "cl" || target == "cx" || target == "ecx" || target == "ch") target = reg_name(w, 0);
        std::uint32_t count;
        std::string insn;
        if (k == 0) {
          count = 1;
          insn = op + " " + target + ", 1";
        } else if (k == 1 || k == 4) {
          // 30% of these counts equal the width exactly.
          count = g.chance(30) ? static_cast<std::uint32_t>(w) : static_cast<std::uint32_t>(g.below(32));
          insn = op + " " + target + ", " + std::to_string(count);
        } else {
          static const std::uint32_t counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 200};
          count = k == 2 ? counts[g.below(13)] : static_cast<std::uint32_t>(g.below(256));
          // Only CL's low byte is set. k==2 takes counts from the edge list, including 32, 33 and
          // 200 (which wrap to 0, 1 and 8); k==3 uses any byte.
          s.regs[1] = (s.regs[1] & ~0xffu) | (count & 0xffu);
          insn = op + " " + target + ", cl";
        }
        out.push_back(make("shift", insn, s, shift_mask(op, w, count)));
      }
}

// ----------------------------------------------------- multiply, divide

void muldiv(Gen& g, std::vector<Case>& out) {
  // Multiplies define only CF and OF among the compared flags; DF must stay as it was.
  const std::uint32_t mulmask = CF | OF | DF;
  for (const std::string op : {"mul", "imul"})
    for (int w : {8, 16, 32})
      for (int k = 0; k < 3; ++k) {
        StartState s = g.start();
        std::string src = k == 2 ? g.mem(s, w) : g.reg(w, false);
        out.push_back(make("muldiv", op + " " + src, s, mulmask));
      }
  for (int w : {16, 32})
    for (int k = 0; k < 4; ++k) {
      StartState s = g.start();
      std::string insn;
      if (k == 0) insn = "imul " + g.reg(w, false) + ", " + g.reg(w, false);
      if (k == 1) insn = "imul " + g.reg(w, true) + ", " + g.mem(s, w, false);
      if (k == 2) insn = "imul " + g.reg(w, false) + ", " + g.reg(w, false) + ", " + hex(g.value(w));
      if (k == 3) insn = "imul " + g.reg(w, true) + ", " + g.mem(s, w, false) + ", " + std::to_string(g.below(256) - 128);
      out.push_back(make("muldiv", insn, s, mulmask));
    }
  // Divisions whose quotient fits: the dividend is built from a quotient and
  // a remainder smaller than the divisor.
  for (const std::string op : {"div", "idiv"})
    for (int w : {8, 16, 32})
      for (int k = 0; k < 4; ++k) {
        StartState s = g.start();
        bool sign = op == "idiv";
        std::uint32_t m = mask_of(w);
        std::int64_t d = g.value(w) & m;
        // Sign-extends the divisor for idiv; for example, 0xf0 at width 8 becomes -16.
        if (sign && (d & (1ll << (w - 1)))) d -= (1ll << w);
        // A zero divisor is replaced by 3 so that these cases do not fault.
        if (d == 0) d = 3;
        // qmax is the largest quotient that fits: 127 for signed 8-bit and 255 for unsigned.
        std::int64_t qmax = sign ? (1ll << (w - 1)) - 1 : (1ll << w) - 1;
        std::int64_t q = static_cast<std::int64_t>(g.any() % static_cast<std::uint64_t>(qmax + 1));
        if (sign && g.chance(50)) q = -q;
        std::int64_t ad = d < 0 ? -d : d;
        std::int64_t r = static_cast<std::int64_t>(g.any() % static_cast<std::uint64_t>(ad));
        // the remainder takes the dividend's sign
        if (sign && (q * d < 0 || (q * d == 0 && g.chance(50)))) r = -r;
        // 128-bit arithmetic, because an unsigned 32-bit q times d nears 2^64. Example: width 8,
        // unsigned, d=10, q=25, r=7 gives 257 = 0x0101 in AX; div then leaves AL=25 and AH=7.
        __int128 dividend = static_cast<__int128>(q) * d + r;
        auto dv = static_cast<unsigned __int128>(dividend);
        // The dividend goes in AX for 8 bits, DX:AX for 16 bits, and EDX:EAX for 32 bits.
        if (w == 8) {
          s.regs[0] = (s.regs[0] & 0xffff0000u) | static_cast<std::uint32_t>(dv & 0xffff);
        } else if (w == 16) {
          s.regs[0] = (s.regs[0] & 0xffff0000u) | static_cast<std::uint32_t>(dv & 0xffff);
          s.regs[2] = (s.regs[2] & 0xffff0000u) | static_cast<std::uint32_t>((dv >> 16) & 0xffff);
        } else {
          s.regs[0] = static_cast<std::uint32_t>(dv);
          s.regs[2] = static_cast<std::uint32_t>(dv >> 32);
        }
        std::string src;
        if (k == 3) {
          src = g.mem(s, w);
          // put the divisor where the operand points: resolved by the case
          // itself, which stores it first through the same operand
          std::string reg = w == 8 ? "bh" : reg_name(w, 3);
          // The divisor goes in BH/BX/EBX unless the operand's address uses EBX, in which case it
          // goes in CH/CX/ECX. The case's own mov stores it before dividing.
          if (src.find("ebx") != std::string::npos) reg = w == 8 ? "ch" : reg_name(w, 1);
          if (w == 8 && reg == "ch") s.regs[1] = (s.regs[1] & ~0xff00u) | (static_cast<std::uint32_t>(d & 0xff) << 8);
          else if (w == 8) s.regs[3] = (s.regs[3] & ~0xff00u) | (static_cast<std::uint32_t>(d & 0xff) << 8);
          else if (reg[reg.size() - 2] == 'c') s.regs[1] = (s.regs[1] & ~m) | (static_cast<std::uint32_t>(d) & m);
          else s.regs[3] = (s.regs[3] & ~m) | (static_cast<std::uint32_t>(d) & m);
          // Only DF is compared, since division leaves the arithmetic flags undefined.
          out.push_back(make("muldiv", "mov " + src + ", " + reg + "\n" + op + " " + src, s, DF));
          continue;
        }
        // Each of these register-source divisions picks EBX or ECX at random.
        int ri = g.below(2) ? 3 : 1;  // EBX or ECX holds the divisor
        std::uint32_t& rv = s.regs[ri];
        if (w == 8) rv = (rv & ~0xffu) | (static_cast<std::uint32_t>(d) & 0xffu);
        else rv = (rv & ~m) | (static_cast<std::uint32_t>(d) & m);
        out.push_back(make("muldiv", op + " " + reg_name(w, ri), s, DF));
      }
  // Divide errors: a zero divisor and a quotient that does not fit.
  for (int w : {8, 16, 32}) {
    StartState s = g.start();
    // Clearing ECX's low w bits gives a zero divisor.
    s.regs[1] &= ~mask_of(w);
    // A mask of 0 compares no flags; only the registers, memory, trace and ending are compared.
    out.push_back(make("divfault", std::string("div ") + reg_name(w, 1), s, 0));
    StartState t = g.start();
    // EBX's low w bits become 1, so the idiv divides by 1.
    t.regs[3] = (t.regs[3] & ~mask_of(w)) | 1u;
    t.regs[2] = 0x7fffffff;
    t.regs[0] = 0xffffffff;
    // At width 8 the dividend is AX=0x7fff; 32767 divided by 1 does not fit a signed byte.
    if (w == 8) t.regs[0] = 0x7fff;
    out.push_back(make("divfault", std::string("idiv ") + reg_name(w, 3), t, 0));
  }
}

// ------------------------------------------------------- data movement

void moves(Gen& g, std::vector<Case>& out) {
  for (int w : {8, 16, 32})
    for (int k = 0; k < 5; ++k) {
      StartState s = g.start();
      std::string insn;
      switch (k) {
        case 0: insn = "mov " + g.reg(w, false) + ", " + g.reg(w, false); break;
        case 1: insn = "mov " + g.reg(w, false) + ", " + hex(g.value(w)); break;
        case 2: insn = "mov " + g.reg(w, true) + ", " + g.mem(s, w, false); break;
        case 3: insn = "mov " + g.mem(s, w) + ", " + g.reg(w, true); break;
        default: insn = "mov " + g.mem(s, w) + ", " + hex(g.value(w)); break;
      }
      out.push_back(make("move", insn, s, ALL));
    }
  for (const std::string op : {"movzx", "movsx"})
    for (int k = 0; k < 6; ++k) {
      StartState s = g.start();
      // k=0..3 give a 32-bit destination with an 8, 16, 8 and 16-bit source; k=4 and 5 give a
      // 16-bit destination with an 8-bit source. Sources are in memory for k=2, 3 and 5.
      int dw = k < 4 ? 32 : 16;
      int sw = (k % 2 == 0 || dw == 16) ? 8 : 16;
      std::string src = k >= 2 && k != 4 ? g.mem(s, sw) : g.reg(sw, false);
      out.push_back(make("move", op + " " + g.reg(dw, true) + ", " + src, s, ALL));
    }
  for (int k = 0; k < 8; ++k) {
    StartState s = g.start();
    std::string addr = g.mem(s, 32, false);
    // Two fixed addresses add forms mem never builds: an ESP base, and EAX scaled by 8 on top of
    // itself.
    if (k == 6) addr = "[esp+ecx*2+0x14]";
    if (k == 7) addr = "[eax+eax*8-0x3]";
    // Odd k gives a 16-bit destination.
    out.push_back(make("move", "lea " + g.reg(k % 2 ? 16 : 32, true) + ", " + addr, s, ALL));
  }
  for (int w : {8, 16, 32}) {
    StartState s = g.start();
    out.push_back(make("move", "xchg " + g.reg(w, false) + ", " + g.reg(w, false), s, ALL));
    StartState t = g.start();
    out.push_back(make("move", "xchg " + g.mem(t, w) + ", " + g.reg(w, true), t, ALL));
  }
  {
    StartState s = g.start();
    out.push_back(make("move", "xchg ecx, ecx\nxchg eax, eax", s, ALL));
  }
  // Far pointer loads of the flat selector: the 16-bit forms read the
  // selector right after the 2-byte offset; another word 4 bytes in
  // catches a selector read from the wrong place.
  for (const std::string op : {"les", "lds", "lfs", "lgs", "lss"})
    for (int w : {16, 32}) {
      StartState s = g.start();
      // [ebx+0x10] reads data offset 0x610. The 32-bit form takes its offset there and its
      // selector at 0x614; the 16-bit form takes a 2-byte offset and its selector at 0x612, with
      // the word at 0x614 zeroed.
      s.regs[3] = kDataBase + 0x600;
      std::uint32_t sel = w == 16 ? 0x612 : 0x614;
      s.data[sel] = kFlatSelector;
      s.data[sel + 1] = 0;
      if (w == 16) s.data[0x614] = s.data[0x615] = 0;
      out.push_back(make("move", op + " " + g.reg(w, true) + ", [ebx+0x10]", s, ALL));
    }
  for (const char* body : {"mov ax, 0x10\nmov es, ax\nmov cx, es", "push 0x10\npop fs\nmov edx, fs",
                           "mov ecx, 0x10\nmov gs, cx\npush gs\npop eax", "mov dx, ds\nmov ds, dx"}) {
    StartState s = g.start();
    out.push_back(make("move", body, s, ALL));
  }
  for (const std::string op : {"cbw", "cwde", "cwd", "cdq"}) {
    StartState s = g.start();
    out.push_back(make("move", op, s, ALL));
  }
}

// ---------------------------------------------------- stack and flags

void stack(Gen& g, std::vector<Case>& out) {
  // Pairs each body with a fresh start state and, by default, the ALL mask.
  auto add = [&](const std::string& body, std::uint32_t mask = ALL) {
    StartState s = g.start();
    out.push_back(make("stack", body, s, mask));
  };
  add("push eax\npush ecx\npop edx\npop ebx");
  add("push esp\npop eax");
  add("lea eax, [esp-0x20]\npush eax\npop esp\nlea esp, [esp+0x20]");
  add("push " + hex(g.any()) + "\npush byte -5\npop ecx\npop edx");
  add("push word " + hex(g.value(16)) + "\npop dx");
  add("push ax\npush word 0x1234\npop ecx");
  add("pushad\nmov eax, [esp+12]\nmov ecx, [esp+4]\npopad");
  add("pushad\nmov dword [esp+12], 0x55\nmov dword [esp+28], 0x66\npopad");
  add("push ebp\nmov ebp, esp\nsub esp, 16\nmov [ebp-4], eax\nmov [ebp-8], ecx\nleave");
  add("enter 16, 0\nmov [ebp-4], ecx\nleave");
  add("sub esp, 8\nmov [esp], eax\npop dword [esp]\npop ecx");
  add("push dword [esp]\npop dword [esp+8]\nadd esp, 0");
  {
    StartState s = g.start();
    std::string m = g.mem(s, 32);
    out.push_back(make("stack", "push " + m + "\npop " + m + "\npush " + m + "\npop eax", s, ALL));
  }
  for (int k = 0; k < 6; ++k) {
    // A random pattern of the arithmetic flags and DF, with bit 1 set, is passed through popfd and
    // read back with pushfd.
    std::uint32_t v = (g.any() & (CF | PF | AF | ZF | SF | OF | DF)) | 0x2;
    add("push " + hex(v) + "\npopfd\npushfd\npop edx");
    add("push word " + hex(v & 0xffff) + "\npopfw\npushfw\npop dx");
    add("pushfd\npop ecx\npushfw\npop dx");
    // Sahf loads SF, ZF, AF, PF and CF from AH; lahf reads them back into AH.
    add("mov ah, " + hex(g.value(8)) + "\nsahf\nlahf");
  }
  add("clc\nsetc dl\nstc\nsetc dh\ncmc\nsetc cl");
  add("std\npushfd\ncld\npushfd\npop eax\npop ecx");
  add("push ds\npop eax");
  add("o16 push ds\npop ax");
}

// ------------------------------------------------------------- strings

void strings(Gen& g, std::vector<Case>& out) {
  static const std::vector<std::string> bases = {"movs", "stos", "lods", "cmps", "scas"};
  static const char sfx[3] = {'b', 'w', 'd'};
  for (const auto& base : bases)
    for (int wi = 0; wi < 3; ++wi)
      for (int k = 0; k < 4; ++k) {
        StartState s = g.start();
        // Odd k runs backwards with DF set. k 0 and 1 start with ECX zero; k 2 and 3 use 0..8,
        // forced to zero 20% of the time.
        bool df = k & 1;
        int size = 1 << wi;
        // ESI points into data offsets 0x500..0x53f and EDI into 0x900..0x93f.
        s.regs[6] = kDataBase + 0x500 + static_cast<std::uint32_t>(g.below(64));
        s.regs[7] = kDataBase + 0x900 + static_cast<std::uint32_t>(g.below(64));
        std::uint32_t count = k < 2 ? 0 : static_cast<std::uint32_t>(g.below(9));
        if (g.chance(20)) count = 0;
        s.regs[1] = count;
        // Equal runs so that repe keeps going for a while, and a byte of AL
        // in the destination so that repne scas stops somewhere.
        int equal = g.below(12) * size;
        // Copies `equal` bytes from source to destination in the direction DF will walk.
        // Iterations below zero compute offsets but write nothing. For example, size 4 with
        // below(12)=3 gives 12 matching bytes.
        for (int i = -40; i < equal; ++i) {
          std::uint32_t so = s.regs[6] - kDataBase + static_cast<std::uint32_t>(df ? -i : i);
          std::uint32_t dd = s.regs[7] - kDataBase + static_cast<std::uint32_t>(df ? -i : i);
          if (i >= 0) s.data[dd] = s.data[so];
        }
        // Half the time, one of the first 16 destination bytes is set to AL's value.
        if (g.chance(50)) s.data[s.regs[7] - kDataBase + static_cast<std::uint32_t>(g.below(16))] = static_cast<std::uint8_t>(s.regs[0]);
        std::string mnem = base + sfx[wi];
        std::vector<std::string> prefixes = {""};
        if (base == "cmps" || base == "scas") prefixes = {"", "repe ", "repne "};
        else prefixes = {"", "rep "};
        std::string prefix = prefixes[static_cast<std::size_t>(g.below(static_cast<int>(prefixes.size())))];
        // k ≥ 2 always carries a repeat prefix; k 0 and 1 may have none.
        if (k >= 2 && prefix.empty()) prefix = prefixes[1];
        // The trailing cld leaves DF clear when the case returns.
        std::string body = std::string(df ? "std\n" : "cld\n") + prefix + mnem + "\ncld";
        out.push_back(make("string", body, s, ALL));
      }
  // Block copies and fills of every overlap, both directions, longer runs.
  for (int k = 0; k < 12; ++k) {
    StartState s = g.start();
    static const int shifts[] = {-9, -4, -3, -2, -1, 1, 2, 3, 4, 7, 64, -64};
    int size = 1 << g.below(3);
    bool df = g.chance(30);
    s.regs[6] = kDataBase + 0x700;
    // EDI is set relative to ESI by the shift, so the runs overlap; for example, -1 puts the
    // destination one byte below the source.
    s.regs[7] = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.regs[6]) + shifts[k]);
    s.regs[1] = static_cast<std::uint32_t>(g.below(80));
    // k = 2, 5, 8 and 11 are fills (stos); the others are copies (movs).
    std::string mnem = std::string(k % 3 == 2 ? "stos" : "movs") + (size == 1 ? "b" : size == 2 ? "w" : "d");
    out.push_back(make("string", std::string(df ? "std\n" : "cld\n") + "rep " + mnem + "\ncld", s, ALL));
  }
  // Word operations with the operand-size prefix before the repeat prefix,
  // which capstone names like the doubleword forms.
  for (const char* raw : {"db 0x66, 0xf3, 0xa5", "db 0x66, 0xf3, 0xab", "db 0xf3, 0x66, 0xa5", "db 0x66, 0xa5",
                          "db 0x66, 0xf3, 0xa7", "db 0x66, 0xf2, 0xaf", "db 0x66, 0xf3, 0xad"}) {
    StartState s = g.start();
    s.regs[6] = kDataBase + 0x500;
    s.regs[7] = kDataBase + 0x900;
    // ESI and EDI are fixed and ECX is 5, so each repeated form runs at most five iterations.
    s.regs[1] = 5;
    out.push_back(make("string", std::string("cld\n") + raw, s, ALL));
  }
}

// ---------------------------------------------------------- conditions

struct Producer {
  std::string text;
  std::uint32_t defined;  // flags defined after it
  bool compare;           // cmp or test: the fz shortcut may apply
};

Producer producer(Gen& g, StartState& s, int kind) {
  int w = g.width();
  // Producers write EAX/EBX/ECX parts only; consumers use DL and DH.
  auto r = [&](int i) { return std::string(reg_name(w, i)); };
  auto operand = [&]() { return g.chance(50) ? r(3) : hex(g.value(w)); };
  if (g.chance(25)) {  // equal operands make e/le/be true
    s.regs[3] = s.regs[0];
  }
  // Kinds 0..22 are listed cases, and the default is kind 23.
  switch (kind) {
    case 0: return {"cmp " + r(0) + ", " + operand(), ALL, true};
    case 1: return {"test " + r(0) + ", " + operand(), ALL & ~AF, true};
    case 2: return {"cmp " + g.mem(s, w) + ", " + r(0), ALL, true};
    case 3: return {"add " + r(0) + ", " + operand(), ALL, false};
    case 4: return {"adc " + r(0) + ", " + operand(), ALL, false};
    case 5: return {"sub " + r(0) + ", " + operand(), ALL, false};
    case 6: return {"sbb " + r(0) + ", " + operand(), ALL, false};
    case 7: return {"and " + r(0) + ", " + operand(), ALL & ~AF, false};
    case 8: return {"or " + r(0) + ", " + operand(), ALL & ~AF, false};
    case 9: return {"xor " + r(0) + ", " + operand(), ALL & ~AF, false};
    case 10: return {"inc " + r(0), ALL, false};
    case 11: return {"dec " + r(0), ALL, false};
    case 12: return {"neg " + r(0), ALL, false};
    case 13: return {"shl " + r(0) + ", 1", ALL & ~AF, false};
    case 14: return {"shr " + r(0) + ", 1", ALL & ~AF, false};
    // The shift count is 1..w-1; OF is dropped because the count may exceed 1.
    case 15: return {"sar " + r(0) + ", " + std::to_string(1 + g.below(w - 1)), ALL & ~AF & ~OF, false};
    case 16: return {"rol " + r(0) + ", 1", ALL, false};
    case 17: return {"rcr " + r(0) + ", 1", ALL, false};
    case 18: return {(w == 8 ? "mul bl" : "mul " + r(3)), CF | OF | DF, false};
    case 19: return {(w == 8 ? "imul bl" : "imul " + r(0) + ", " + r(3)), CF | OF | DF, false};
    // Sahf does not set OF, so OF is left out of the defined flags.
    case 20: return {"mov ah, " + hex(g.value(8)) + "\nsahf", ALL & ~OF, false};
    // 0x8d5 equals CF|PF|AF|ZF|SF|OF, so popfd loads random arithmetic flags and leaves DF clear.
    case 21: return {"push " + hex((g.any() & 0x8d5) | 2) + "\npopfd", ALL, false};
    case 22: return {"stc\ncmc", ALL, false};
    default: return {"test " + r(0) + ", " + r(0), ALL & ~AF, true};
  }
}
// Must match the producer switch (0..22 plus the default) for every kind to be generated.
constexpr int kProducers = 24;

void conditions(Gen& g, std::vector<Case>& out) {
  for (int kind = 0; kind < kProducers; ++kind)
    for (int ci = 0; ci < 16; ++ci)
      for (int path = 0; path < 2; ++path) {  // 0: straight after the producer, 1: lazy
        StartState s = g.start();
        Producer p = producer(g, s, kind);
        std::string cc = kConds[ci];
        // Skips a condition whose flags the producer leaves undefined; for example, "o" after
        // sahf.
        if ((cond_needs(cc) & p.defined) != cond_needs(cc)) continue;
        std::string between = path == 1 ? "nop\n" : "";
        std::string body;
        if (g.chance(50)) {
          // setcc, then a second condition read lazily
          std::string cc2 = kConds[g.below(16)];
          while ((cond_needs(cc2) & p.defined) != cond_needs(cc2)) cc2 = kConds[g.below(16)];
          body = p.text + "\n" + between + "set" + cc + " dl\nset" + cc2 + " dh";
        } else if (path == 0) {
          // DH records which branch was taken (0x11 or 0x22); DL then re-reads the same condition
          // after the branches join.
          body = p.text + "\nj" + cc + " .t\nmov dh, 0x11\njmp .e\n.t: mov dh, 0x22\n.e: set" + cc + " dl";
        } else {
          // the conditional jump is itself a jump target: no shortcut
          body = p.text + "\njmp .j\n.j: j" + cc + " .t\nmov dh, 0x11\njmp .e\n.t: mov dh, 0x22\n.e:";
        }
        // Only the flags the producer defines are compared.
        out.push_back(make("cond", body, s, p.defined));
      }
  // Conditional loops and jecxz.
  for (int k = 0; k < 12; ++k) {
    StartState s = g.start();
    // ECX gives 1..6 iterations, and EBX is the value that stops loope/loopne when EDX reaches it.
    s.regs[1] = static_cast<std::uint32_t>(1 + g.below(6));
    s.regs[3] = static_cast<std::uint32_t>(g.below(8));
    s.regs[2] = 0;
    std::string body;
    switch (k % 4) {
      case 0: body = "xor edx, edx\n.l: add edx, 3\nloop .l"; break;
      case 1: body = "xor edx, edx\n.l: inc edx\ncmp edx, ebx\nloope .l"; break;
      case 2: body = "xor edx, edx\n.l: inc edx\ncmp edx, ebx\nloopne .l"; break;
      default:
        // Half the jecxz cases start with ECX zero, so the jump is taken.
        if (g.chance(50)) s.regs[1] = 0;
        body = "mov dl, 1\njecxz .t\nmov dl, 2\n.t: nop";
        break;
    }
    out.push_back(make("cond", body, s, ALL));
  }
}

// ------------------------------------------------------ control, ports

void control(Gen& g, std::vector<Case>& out) {
  for (int k = 0; k < 4; ++k) {
    StartState s = g.start();
    // The helper returns EDX+EBX in EAX and drops the pushed argument with ret 4, so ESP comes
    // back balanced.
    out.push_back(make("control", "push edx\ncall helper_add\nmov ecx, eax", s, ALL & ~AF));
    StartState t = g.start();
    // The .fx label marks the 32-bit field holding helper_add's address; cases_source lists it
    // among the fields that hold code addresses.
    out.push_back(make("control", "push ecx\nmov eax, helper_add\n.fx: equ $-4\ncall eax", t, ALL & ~AF));
    StartState u = g.start();
    // Calls through the stack slot, which sits at [esp+4] once EDX is pushed; add esp, 4 then
    // drops the slot after the helper's ret 4.
    out.push_back(make("control", "sub esp, 4\nmov dword [esp], helper_add\n.fx: equ $-4\npush edx\ncall [esp+4]\nadd esp, 4",
                       u, ALL & ~AF));
  }
  // A jump through a register to another function: its ret returns to
  // this case's caller.
  for (int k = 0; k < 2; ++k) {
    StartState s = g.start();
    // The copied return address on top is what helper_add returns through, with ECX as its
    // argument, so EAX becomes ECX+EBX.
    out.push_back(make("control", "mov edx, helper_add\n.fx: equ $-4\npush ecx\npush dword [esp+4]\njmp edx", s,
                       ALL & ~AF));
  }
  // setcc into memory, through the shortcut and lazily.
  for (int k = 0; k < 4; ++k) {
    StartState s = g.start();
    std::string m = g.mem(s, 8);
    std::string cc = kConds[g.below(16)];
    // Odd k puts a nop between the cmp and the setcc.
    out.push_back(make("cond", std::string("cmp eax, ecx\n") + (k % 2 ? "nop\n" : "") + "set" + cc + " " + m, s, ALL));
  }
  for (int k = 0; k < 6; ++k) {
    StartState s = g.start();
    // DX's low 16 bits are set to 0x40..0x43f for the port forms.
    s.regs[2] = (s.regs[2] & 0xffff0000u) | static_cast<std::uint32_t>(0x40 + g.below(0x400));
    static const char* bodies[6] = {"in al, 0x60", "in ax, dx", "in eax, dx\nout dx, al",
                                    "out 0x43, al\nout dx, ax\nout dx, eax", "int 0x31\nmov ecx, eax",
                                    "in al, dx\nint 0x10\nout 0x21, al"};
    Case c = make("io", bodies[k], s, ALL);
    // The io flag is passed to both runs with the case.
    c.io = true;
    out.push_back(c);
  }
}

// --------------------------------------------------------------- x87

void x87(Gen& g, std::vector<Case>& out) {
  // EBX points at data offset 0x800. Doubles sit at 0x800..0x818, floats at 0x840..0x84c, and
  // 32-bit integers at 0x860..0x86c.
  auto start = [&]() {
    StartState s = g.start();
    s.regs[3] = kDataBase + 0x800;
    auto put_double = [&](std::uint32_t off, double v) { std::memcpy(&s.data[0x800 + off], &v, 8); };
    auto put_float = [&](std::uint32_t off, float v) { std::memcpy(&s.data[0x800 + off], &v, 4); };
    auto rnd = [&]() {
      // A random int32 divided by 1..1000; 10% are zero.
      double v = static_cast<double>(static_cast<std::int32_t>(g.any())) / static_cast<double>(1 + g.below(1000));
      return g.chance(10) ? 0.0 : v;
    };
    // Zero only in the first slot of each kind: 0/0 would make a NaN, whose
    // sign the processor and unicorn's soft float do not agree on.
    auto nonzero = [&]() {
      double v = rnd();
      return v == 0.0 ? 1.5 : v;
    };
    for (std::uint32_t i = 0; i < 4; ++i) put_double(i * 8, i == 0 ? rnd() : nonzero());
    for (std::uint32_t i = 0; i < 4; ++i) put_float(0x40 + i * 4, static_cast<float>(i == 0 ? rnd() : nonzero()));
    for (std::uint32_t i = 0; i < 4; ++i) {
      // A right shift by 0..23 varies the magnitudes; zero becomes 7.
      std::int32_t v = static_cast<std::int32_t>(g.any()) >> g.below(24);
      if (v == 0) v = 7;
      std::memcpy(&s.data[0x860 + i * 4], &v, 4);
    }
    return s;
  };
  auto add = [&](const std::string& body, std::uint32_t mask = ALL) {
    // Fninit first, so every case starts from the default FPU state.
    out.push_back(make("x87", "fninit\n" + body, start(), mask));
  };
  for (const std::string op : {"fadd", "fsub", "fsubr", "fmul", "fdiv", "fdivr"}) {
    add("fld qword [ebx]\n" + op + " qword [ebx+8]\nfstp qword [ebx+0x20]");
    add("fld dword [ebx+0x40]\n" + op + " dword [ebx+0x44]\nfstp dword [ebx+0x48]");
    add("fld qword [ebx]\nfld qword [ebx+8]\n" + op + " st0, st1\nfstp qword [ebx+0x20]\nfstp qword [ebx+0x28]");
    add("fld qword [ebx]\nfld qword [ebx+8]\n" + op + " st1, st0\nfstp qword [ebx+0x20]\nfstp qword [ebx+0x28]");
    add("fld qword [ebx]\nfld qword [ebx+8]\n" + op + "p st1, st0\nfstp qword [ebx+0x20]");
    // op.substr(1) turns "fadd" into "add", giving "fiadd dword ..." and so on for the integer
    // forms.
    add("fild dword [ebx+0x60]\nfi" + op.substr(1) + " dword [ebx+0x64]\nfstp tword [ebx+0x20]");
  }
  add("fld qword [ebx]\nfld qword [ebx+8]\nfxch st1\nfstp qword [ebx+0x20]\nfstp qword [ebx+0x28]");
  add("fld qword [ebx]\nfchs\nfabs\nfld st0\nfmulp st1, st0\nfsqrt\nfstp qword [ebx+0x20]");
  add("fldz\nfld1\nfaddp st1, st0\nfldpi\nfmulp st1, st0\nfstp tword [ebx+0x20]");
  add("fild word [ebx+0x60]\nfistp word [ebx+0x20]\nfild dword [ebx+0x64]\nfistp qword [ebx+0x28]");
  for (int rc = 0; rc < 4; ++rc) {
    // Sets rounding-control bits 10-11 of 0x037f to rc; for example, rc=3 gives 0xf7f.
    std::string cw = hex(0x037f | (rc << 10));
    add("mov word [ebx+0x30], " + cw + "\nfldcw [ebx+0x30]\nfld qword [ebx]\nfist dword [ebx+0x20]\nfrndint\nfstp qword [ebx+0x28]\nfnstcw [ebx+0x34]");
  }
  for (const std::string cmp : {"fcom qword [ebx+8]\nfstp st0", "fcomp qword [ebx+8]", "fld qword [ebx+8]\nfcompp",
                                "fld qword [ebx+8]\nfucompp", "ftst\nfstp st0", "fld st0\nfcomp st1\nfstp st0"}) {
    // Keeps status-word bits 8-14 (the condition codes and the stack top) in AX and clears the
    // rest.
    add("fld qword [ebx]\n" + cmp + "\nfnstsw ax\nand ax, 0x7f00");
  }
  // Fcomi sets only ZF, PF and CF, so OF, SF and AF are masked out.
  add("fld qword [ebx]\nfld qword [ebx+8]\nfcomi st0, st1\nseta dl\nsetb dh\nsete cl\nfstp st0\nfstp st0", ALL & ~(OF | SF | AF));
  add("fld qword [ebx]\nfld qword [ebx]\nfucomip st0, st1\nsetae dl\nsetbe dh\nfstp st0", ALL & ~(OF | SF | AF));
  // 0x4700 keeps bits 8-10 and 14, the condition codes C0-C3.
  add("fld qword [ebx]\nfxam\nfnstsw ax\nand ax, 0x4700\nfstp st0");
  // fprem and fprem1 are not compared here: unicorn computes them through
  // doubles and misses low bits; the runtime test checks them against the
  // processor itself.
  add("fild dword [ebx+0x60]\nfild word [ebx+0x64]\nfscale\nfstp qword [ebx+0x20]\nfstp st0");
  add("fld qword [ebx]\nfild qword [ebx+0x60]\nfcomp st1\nfnstsw ax\nand ax, 0x7f00\nfistp qword [ebx+0x20]");
}

}  // namespace

// All families share one generator, so adding a draw in any family changes the cases of every
// later family for the same seed.
std::vector<Case> generate_cases(std::uint32_t seed) {
  Gen g(seed);
  std::vector<Case> out;
  alu(g, out);
  shifts(g, out);
  muldiv(g, out);
  moves(g, out);
  stack(g, out);
  strings(g, out);
  conditions(g, out);
  control(g, out);
  x87(g, out);
  return out;
}

std::string cases_source(const std::vector<Case>& cases) {
  std::ostringstream o;
  // With org at kCodeBase, every label is an absolute address in the final image.
  o << "bits 32\norg " << hex(kCodeBase) << "\n";
  // The image entry is a bare ret.
  o << "entry: ret\n";
  // A callee for the call cases: adds its stack argument to EAX, drops it.
  o << "helper_add: mov eax, [esp+4]\nadd eax, ebx\nret 4\n";
  // Each case becomes a case_i routine ending in ret. Its local labels (.t, .l, .fx) attach to
  // case_i under NASM's rule for labels that start with a dot.
  for (std::size_t i = 0; i < cases.size(); ++i) o << "case_" << i << ":\n" << cases[i].body << "\nret\n";
  // The table holds helper_add first and then the cases in order, so case i sits in slot i+1.
  o << "align 4\nfn_table:\ndd helper_add\n";
  for (std::size_t i = 0; i < cases.size(); ++i) o << "dd case_" << i << "\n";
  // Addresses of the 32-bit fields that hold code addresses inside the cases.
  o << "fixup_list:\n";
  std::size_t fixups = 0;
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (cases[i].body.find(".fx:") != std::string::npos) {
      o << "dd case_" << i << ".fx\n";
      ++fixups;
    }
  // The last 8 bytes are the table's entry count (the cases plus helper_add) and the fixup count.
  o << "dd " << cases.size() + 1 << ", " << fixups << "\n";
  return o.str();
}

CaseImage build_case_image(std::vector<Case>& cases, const std::filesystem::path& work_dir) {
  CaseImage out;
  Assembled a = assemble(cases_source(cases), work_dir);
  if (!a.error.empty()) {
    out.error = a.error;
    return out;
  }
  auto u32 = [&](std::size_t off) {
    std::uint32_t v = 0;
    std::memcpy(&v, a.bytes.data() + off, 4);
    return v;
  };
  std::size_t n = a.bytes.size();
  // The layout is read backwards from the end. For example, 300 cases and 12 fixups give fn_count
  // 301, fix_at = n-8-48, and table_at = fix_at-1204.
  std::uint32_t fn_count = u32(n - 8), fix_count = u32(n - 4);
  std::size_t fix_at = n - 8 - 4 * static_cast<std::size_t>(fix_count);
  std::size_t table_at = fix_at - 4 * static_cast<std::size_t>(fn_count);
  std::vector<std::uint32_t> sources;
  // The sources are the address of each table slot plus each .fx field, all of which hold code
  // addresses.
  for (std::uint32_t i = 0; i < fn_count; ++i) sources.push_back(kCodeBase + static_cast<std::uint32_t>(table_at + 4 * i));
  for (std::uint32_t i = 0; i < fix_count; ++i) sources.push_back(u32(fix_at + 4 * i));
  // Slot i+1 holds case i's address, skipping helper_add in slot 0.
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].address = u32(table_at + 4 * (i + 1));
  // Code is loaded at kCodeBase, and the entry is kCodeBase itself, the bare ret.
  out.image = make_image(a.bytes, kCodeBase, sources, kCodeBase);
  return out;
}

}  // namespace vxr::diff
