/* The vocabulary of the generated C: registers, flat guest memory, the game
 * stack, lazy flags, shifts, divides, string instructions, ports, interrupts,
 * polling, traps, indirect and far transfers and the x87 routines.
 *
 * Plain C11. Anything whose evaluation order matters is a function, not a
 * statement macro: PUSH32(R(4)) pushes ESP as it was, and
 * R(4) = (uint32_t)(POP32()) leaves ESP at the popped value. No macro here
 * has a lower-case name: the generated code's locals (a, b, c, r, t, p, n,
 * ea, fz) must stay untouched. */
#ifndef VXR_CPU_H
#define VXR_CPU_H

#include <stdint.h>
#include <string.h>

#include "rt_host.h"

typedef union RtReg {
    uint32_t d;
    uint16_t w;
    struct {
        uint8_t l, h;
    } b;
} RtReg;

/* Kinds of the last flag-setting operation. LF_FIXED: the flags sit in
 * cpu.flags as eflags bits. */
enum {
    LF_FIXED = 0,
    LF_ADD,
    LF_ADC,
    LF_SUB,
    LF_SBB,
    LF_LOGIC,
    LF_INC,
    LF_DEC,
    LF_NEG
};

#define RT_CF 0x001u
#define RT_PF 0x004u
#define RT_AF 0x010u
#define RT_ZF 0x040u
#define RT_SF 0x080u
#define RT_DF 0x400u
#define RT_OF 0x800u
#define RT_STATUS_FLAGS (RT_CF | RT_PF | RT_AF | RT_ZF | RT_SF | RT_OF)
/* Bits of eflags kept as they were stored: IF, IOPL, NT, AC, ID. */
#define RT_KEPT_FLAGS 0x00247200u

typedef struct RtFpu {
    long double st[8]; /* physical registers; ST(i) is st[(top + i) & 7] */
    unsigned top;
    uint16_t cw;  /* control word */
    uint16_t sw;  /* status word without TOP (bits 11-13 come from top) */
    uint16_t tag; /* 2 bits per physical register, 3 = empty */
} RtFpu;

typedef struct RtCpu {
    RtReg r[8];
    uint16_t seg[6];
    uint32_t sb[6];
    uint32_t df;
    /* the lazy flag record */
    uint32_t lf_kind, lf_width, lf_a, lf_b, lf_r, lf_c;
    uint32_t flags;      /* status bits when lf_kind is LF_FIXED */
    uint32_t flags_kept; /* RT_KEPT_FLAGS part of eflags */
    uint8_t *mem;
    uint32_t mem_size;
    uint32_t poll_count;
    uint64_t budget; /* 0: unlimited */
    RtFpu fpu;
} RtCpu;

extern RtCpu cpu;

/* ---- registers ---- */
#define R(n) (cpu.r[(n)].d)
#define W(n) (cpu.r[(n)].w)
#define BL_(n) (cpu.r[(n)].b.l)
#define BH_(n) (cpu.r[(n)].b.h)
#define SEGR(n) ((uint32_t)cpu.seg[(n)])
#define SB(n) (cpu.sb[(n)])
void set_seg(int n, uint16_t selector);

/* ---- faults and traps (never return) ---- */
_Noreturn void rt_fault(uint32_t number, uint32_t address, uint32_t detail2, const char *what);
_Noreturn void TRAP(uint32_t address);

/* ---- memory: flat, bounds-checked ---- */
_Noreturn void rt_bad_access(uint32_t address, unsigned size);

static inline uint8_t *rt_ptr(uint32_t a, unsigned size) {
    if ((uint64_t)a + size > cpu.mem_size) rt_bad_access(a, size);
    return cpu.mem + a;
}
static inline uint32_t RD8(uint32_t a) { return *rt_ptr(a, 1); }
static inline uint32_t RD16(uint32_t a) {
    uint16_t v;
    memcpy(&v, rt_ptr(a, 2), 2);
    return v;
}
static inline uint32_t RD32(uint32_t a) {
    uint32_t v;
    memcpy(&v, rt_ptr(a, 4), 4);
    return v;
}
static inline void WR8(uint32_t a, uint32_t v) { *rt_ptr(a, 1) = (uint8_t)v; }
static inline void WR16(uint32_t a, uint32_t v) {
    uint16_t x = (uint16_t)v;
    memcpy(rt_ptr(a, 2), &x, 2);
}
static inline void WR32(uint32_t a, uint32_t v) { memcpy(rt_ptr(a, 4), &v, 4); }

/* ---- stack ---- */
static inline void PUSH32(uint32_t v) {
    uint32_t sp = cpu.r[4].d - 4u;
    WR32(cpu.sb[2] + sp, v);
    cpu.r[4].d = sp;
}
static inline void PUSH16(uint32_t v) {
    uint32_t sp = cpu.r[4].d - 2u;
    WR16(cpu.sb[2] + sp, v);
    cpu.r[4].d = sp;
}
static inline uint32_t POP32(void) {
    uint32_t v = RD32(cpu.sb[2] + cpu.r[4].d);
    cpu.r[4].d += 4u;
    return v;
}
static inline uint32_t POP16(void) {
    uint32_t v = RD16(cpu.sb[2] + cpu.r[4].d);
    cpu.r[4].d += 2u;
    return v;
}
void PUSHAD(void);
void POPAD(void);

/* ---- lazy flags ---- */
static inline void LF(uint32_t kind, uint32_t width, uint32_t x, uint32_t y, uint32_t res, uint32_t carry) {
    cpu.lf_kind = kind;
    cpu.lf_width = width;
    cpu.lf_a = x;
    cpu.lf_b = y;
    cpu.lf_r = res;
    cpu.lf_c = carry;
}
static inline uint32_t rt_mask(uint32_t width) { return width >= 32 ? 0xffffffffu : ((1u << width) - 1u); }
static inline uint32_t rt_sign(uint32_t width) { return 1u << ((width - 1u) & 31u); }

static inline int cCF(void) {
    uint32_t x = cpu.lf_a, y = cpu.lf_b, k = cpu.lf_c;
    switch (cpu.lf_kind) {
    case LF_ADD: return (uint64_t)x + y > rt_mask(cpu.lf_width);
    case LF_ADC: return (uint64_t)x + y + k > rt_mask(cpu.lf_width);
    case LF_SUB: return x < y;
    case LF_SBB: return (uint64_t)x < (uint64_t)y + k;
    case LF_LOGIC: return 0;
    case LF_INC:
    case LF_DEC: return k != 0;
    case LF_NEG: return (x & rt_mask(cpu.lf_width)) != 0;
    default: return (cpu.flags & RT_CF) != 0;
    }
}
static inline int cZF(void) {
    if (cpu.lf_kind == LF_FIXED) return (cpu.flags & RT_ZF) != 0;
    return (cpu.lf_r & rt_mask(cpu.lf_width)) == 0;
}
static inline int cSF(void) {
    if (cpu.lf_kind == LF_FIXED) return (cpu.flags & RT_SF) != 0;
    return (cpu.lf_r & rt_sign(cpu.lf_width)) != 0;
}
static inline int cPF(void) {
    if (cpu.lf_kind == LF_FIXED) return (cpu.flags & RT_PF) != 0;
    return !__builtin_parity(cpu.lf_r & 0xffu);
}
static inline int cOF(void) {
    uint32_t x = cpu.lf_a, y = cpu.lf_b, res = cpu.lf_r, s = rt_sign(cpu.lf_width);
    switch (cpu.lf_kind) {
    case LF_ADD:
    case LF_ADC: return ((x ^ res) & (y ^ res) & s) != 0;
    case LF_SUB:
    case LF_SBB: return ((x ^ y) & (x ^ res) & s) != 0;
    case LF_LOGIC: return 0;
    case LF_INC: return (res & rt_mask(cpu.lf_width)) == s;
    case LF_DEC:
    case LF_NEG: return (x & rt_mask(cpu.lf_width)) == s;
    default: return (cpu.flags & RT_OF) != 0;
    }
}
static inline int rt_cAF(void) {
    switch (cpu.lf_kind) {
    case LF_ADD:
    case LF_ADC:
    case LF_SUB:
    case LF_SBB: return ((cpu.lf_a ^ cpu.lf_b ^ cpu.lf_r) & 0x10u) != 0;
    case LF_LOGIC: return 0;
    case LF_INC:
    case LF_DEC:
    case LF_NEG: return ((cpu.lf_a ^ cpu.lf_r) & 0x10u) != 0;
    default: return (cpu.flags & RT_AF) != 0;
    }
}
/* The status flags as eflags bits, and the record turned into LF_FIXED. */
static inline uint32_t rt_status_flags(void) {
    if (cpu.lf_kind == LF_FIXED) return cpu.flags;
    return (cCF() ? RT_CF : 0) | (cPF() ? RT_PF : 0) | (rt_cAF() ? RT_AF : 0) | (cZF() ? RT_ZF : 0) |
           (cSF() ? RT_SF : 0) | (cOF() ? RT_OF : 0);
}
static inline void rt_fix_flags(void) {
    cpu.flags = rt_status_flags();
    cpu.lf_kind = LF_FIXED;
}
static inline uint32_t get_eflags(void) {
    return 0x2u | rt_status_flags() | (cpu.df ? RT_DF : 0) | cpu.flags_kept;
}
static inline void set_eflags(uint32_t v) {
    cpu.flags = v & RT_STATUS_FLAGS;
    cpu.lf_kind = LF_FIXED;
    cpu.df = (v >> 10) & 1u;
    cpu.flags_kept = v & RT_KEPT_FLAGS;
}
static inline void LF_MULFLAGS(int overflow) {
    rt_fix_flags();
    cpu.flags = (cpu.flags & ~(RT_CF | RT_OF)) | (overflow ? (RT_CF | RT_OF) : 0);
}
static inline void LF_ZF(int set) {
    rt_fix_flags();
    cpu.flags = (cpu.flags & ~RT_ZF) | (set ? RT_ZF : 0);
}

/* ---- shifts and rotates: count already masked to 0..31; count 0 changes
 * nothing, not even the flags ---- */
uint32_t SHL8(uint32_t v, uint32_t n);
uint32_t SHL16(uint32_t v, uint32_t n);
uint32_t SHL32(uint32_t v, uint32_t n);
uint32_t SHR8(uint32_t v, uint32_t n);
uint32_t SHR16(uint32_t v, uint32_t n);
uint32_t SHR32(uint32_t v, uint32_t n);
uint32_t SAR8(uint32_t v, uint32_t n);
uint32_t SAR16(uint32_t v, uint32_t n);
uint32_t SAR32(uint32_t v, uint32_t n);
uint32_t ROL8(uint32_t v, uint32_t n);
uint32_t ROL16(uint32_t v, uint32_t n);
uint32_t ROL32(uint32_t v, uint32_t n);
uint32_t ROR8(uint32_t v, uint32_t n);
uint32_t ROR16(uint32_t v, uint32_t n);
uint32_t ROR32(uint32_t v, uint32_t n);
uint32_t RCL8(uint32_t v, uint32_t n);
uint32_t RCL16(uint32_t v, uint32_t n);
uint32_t RCL32(uint32_t v, uint32_t n);
uint32_t RCR8(uint32_t v, uint32_t n);
uint32_t RCR16(uint32_t v, uint32_t n);
uint32_t RCR32(uint32_t v, uint32_t n);

/* ---- divides: implicit dividend AX, DX:AX or EDX:EAX; #DE on a zero
 * divisor or a quotient that does not fit; flags are left as they were ---- */
void DIV8(uint32_t divisor, uint32_t address);
void DIV16(uint32_t divisor, uint32_t address);
void DIV32(uint32_t divisor, uint32_t address);
void IDIV8(uint32_t divisor, uint32_t address);
void IDIV16(uint32_t divisor, uint32_t address);
void IDIV32(uint32_t divisor, uint32_t address);

/* ---- string instructions: ESI (DS), EDI (ES), ECX, cpu.df ---- */
void MOVS8(void);
void MOVS16(void);
void MOVS32(void);
void STOS8(void);
void STOS16(void);
void STOS32(void);
void LODS8(void);
void LODS16(void);
void LODS32(void);
void CMPS8(void);
void CMPS16(void);
void CMPS32(void);
void SCAS8(void);
void SCAS16(void);
void SCAS32(void);
void REP_MOVS8(void);
void REP_MOVS16(void);
void REP_MOVS32(void);
void REP_STOS8(void);
void REP_STOS16(void);
void REP_STOS32(void);
void REP_LODS8(void);
void REP_LODS16(void);
void REP_LODS32(void);
void REPE_CMPS8(void);
void REPE_CMPS16(void);
void REPE_CMPS32(void);
void REPNE_CMPS8(void);
void REPNE_CMPS16(void);
void REPNE_CMPS32(void);
void REPE_SCAS8(void);
void REPE_SCAS16(void);
void REPE_SCAS32(void);
void REPNE_SCAS8(void);
void REPNE_SCAS16(void);
void REPNE_SCAS32(void);

/* ---- ports, interrupts, polling ---- */
uint32_t rt_in(uint32_t port, int width);
void rt_out(uint32_t port, uint32_t value, int width);
void rt_int(uint32_t number);
void rt_poll_slow(void);
void rt_wait_loop(void);
static inline void POLL(void) {
    if (cpu.budget != 0 || (++cpu.poll_count & 4095u) == 0) rt_poll_slow();
}
static inline void WAIT_LOOP(void) { rt_wait_loop(); }

/* ---- indirect and far transfers ---- */
void CALL_INDIRECT(uint32_t target);
void JUMP_INDIRECT(uint32_t target);
_Noreturn void CALL_FAR(uint32_t pointer_address, uint32_t return_address);
_Noreturn void JUMP_FAR(uint32_t pointer_address);

/* ---- x87: one routine per instruction. An operand is a stack register, a
 * memory operand of a given width, or an integer register. ---- */
typedef struct FpuArg {
    uint32_t kind; /* RT_FA_ST, RT_FA_MEM, RT_FA_REG, RT_FA_IMM */
    uint32_t bits; /* memory width in bits */
    uint32_t value; /* ST index, linear address, register number, immediate */
} FpuArg;
enum { RT_FA_NONE = 0, RT_FA_ST, RT_FA_MEM, RT_FA_REG, RT_FA_IMM };
static inline FpuArg rt_fa(uint32_t kind, uint32_t bits, uint32_t value) {
    FpuArg x;
    x.kind = kind;
    x.bits = bits;
    x.value = value;
    return x;
}
#define ST_REG(i) rt_fa(RT_FA_ST, 80u, (uint32_t)(i))
#define MEM8(addr) rt_fa(RT_FA_MEM, 8u, (addr))
#define MEM16(addr) rt_fa(RT_FA_MEM, 16u, (addr))
#define MEM32(addr) rt_fa(RT_FA_MEM, 32u, (addr))
#define MEM64(addr) rt_fa(RT_FA_MEM, 64u, (addr))
#define MEM80(addr) rt_fa(RT_FA_MEM, 80u, (addr))
#define MEM224(addr) rt_fa(RT_FA_MEM, 224u, (addr))
#define REG_ax rt_fa(RT_FA_REG, 16u, 0u)

void FPU_FLD(FpuArg x);
void FPU_FILD(FpuArg x);
void FPU_FST(FpuArg x);
void FPU_FSTP(FpuArg x);
void FPU_FIST(FpuArg x);
void FPU_FISTP(FpuArg x);
void FPU_FLDZ(void);
void FPU_FLD1(void);
void FPU_FLDPI(void);
void FPU_FLDL2E(void);
void FPU_FLDL2T(void);
void FPU_FLDLG2(void);
void FPU_FLDLN2(void);
void FPU_FXCH(FpuArg x);
void FPU_FADD(FpuArg x);
void FPU_FSUB(FpuArg x);
void FPU_FSUBR(FpuArg x);
void FPU_FMUL(FpuArg x);
void FPU_FDIV(FpuArg x);
void FPU_FDIVR(FpuArg x);
void FPU_FADD2(FpuArg dst, FpuArg src);
void FPU_FSUB2(FpuArg dst, FpuArg src);
void FPU_FSUBR2(FpuArg dst, FpuArg src);
void FPU_FMUL2(FpuArg dst, FpuArg src);
void FPU_FDIV2(FpuArg dst, FpuArg src);
void FPU_FDIVR2(FpuArg dst, FpuArg src);
void FPU_FADDP(FpuArg x);
void FPU_FSUBP(FpuArg x);
void FPU_FSUBRP(FpuArg x);
void FPU_FMULP(FpuArg x);
void FPU_FDIVP(FpuArg x);
void FPU_FDIVRP(FpuArg x);
void FPU_FIADD(FpuArg x);
void FPU_FISUB(FpuArg x);
void FPU_FISUBR(FpuArg x);
void FPU_FIMUL(FpuArg x);
void FPU_FIDIV(FpuArg x);
void FPU_FIDIVR(FpuArg x);
void FPU_FCHS(void);
void FPU_FABS(void);
void FPU_FSQRT(void);
void FPU_FRNDINT(void);
void FPU_FSCALE(void);
void FPU_FPREM(void);
void FPU_FSIN(void);
void FPU_FCOS(void);
void FPU_FPTAN(void);
void FPU_FPATAN(void);
void FPU_F2XM1(void);
void FPU_FYL2X(void);
void FPU_FCOM(FpuArg x);
void FPU_FCOMP(FpuArg x);
void FPU_FCOMPP(void);
void FPU_FUCOM(FpuArg x);
void FPU_FUCOMP(FpuArg x);
void FPU_FUCOMPP(void);
void FPU_FICOM(FpuArg x);
void FPU_FICOMP(FpuArg x);
void FPU_FCOMI(FpuArg x);
void FPU_FCOMIP(FpuArg x);
void FPU_FUCOMI(FpuArg x);
void FPU_FUCOMIP(FpuArg x);
void FPU_FTST(void);
void FPU_FXAM(void);
void FPU_FNSTSW(FpuArg x);
void FPU_FNSTCW(FpuArg x);
void FPU_FLDCW(FpuArg x);
void FPU_FNINIT(void);
void FPU_FNCLEX(void);
void FPU_FFREE(FpuArg x);
void FPU_FINCSTP(void);
void FPU_FDECSTP(void);
void FPU_FNOP(void);
void FPU_FSINCOS(void);
void FPU_FPREM1(void);
/* The waiting forms, should the disassembler fold a wait into them. */
void FPU_FSTSW(FpuArg x);
void FPU_FSTCW(FpuArg x);
void FPU_FINIT(void);
void FPU_FCLEX(void);

#endif
