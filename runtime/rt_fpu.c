/* The x87 routines on the host's 80-bit long double. Exception flags of the
 * status word are not tracked (they stay 0); precision control is ignored
 * (results are always extended precision); rounding control applies to
 * FIST, FISTP and FRNDINT. */
#include <math.h>

#include "cpu.h"

/* Condition-code bits C0 to C3 of the x87 status word. */
#define SW_C0 0x0100u
#define SW_C1 0x0200u
#define SW_C2 0x0400u
#define SW_C3 0x4000u
#define SW_CC (SW_C0 | SW_C1 | SW_C2 | SW_C3)

void rt_fpu_reset(void) {
    memset(&cpu.fpu, 0, sizeof cpu.fpu);
    /* 0x037F masks every exception and selects extended precision and round to nearest; tag 0xFFFF
       marks all eight registers empty. */
    cpu.fpu.cw = 0x037f;
    cpu.fpu.tag = 0xffff;
}

/* ST(i) is physical register (top + i) mod 8: with top 6, ST(3) is register 1. */
static inline unsigned phys(unsigned i) { return (cpu.fpu.top + i) & 7u; }
static inline long double *st(unsigned i) { return &cpu.fpu.st[phys(i)]; }
static inline void set_tag(unsigned p, unsigned value) {
    /* Two tag bits per physical register: 0 when it holds a value, 3 when it is empty. */
    cpu.fpu.tag = (uint16_t)((cpu.fpu.tag & ~(3u << (2 * p))) | (value << (2 * p)));
}
static inline int is_empty(unsigned i) { return ((cpu.fpu.tag >> (2 * phys(i))) & 3u) == 3u; }

static void push(long double v) {
    /* Top moves down before the store, wrapping 0 to 7, so the new value becomes ST(0) and its
       slot is tagged full. */
    cpu.fpu.top = (cpu.fpu.top - 1u) & 7u;
    cpu.fpu.st[cpu.fpu.top] = v;
    set_tag(cpu.fpu.top, 0);
}
static void pop(void) {
    /* The old top is tagged empty before top moves up; its value stays in the slot. */
    set_tag(cpu.fpu.top, 3);
    cpu.fpu.top = (cpu.fpu.top + 1u) & 7u;
}

static long double load_mem_real(uint32_t address, uint32_t bits) {
    if (bits == 32) {
        float f;
        uint32_t v = RD32(address);
        memcpy(&f, &v, 4);
        return f;
    }
    if (bits == 64) {
        double d;
        uint64_t v = (uint64_t)RD32(address) | ((uint64_t)RD32(address + 4u) << 32);
        memcpy(&d, &v, 8);
        return d;
    }
    {
        long double x = 0;
        /* Any width other than 32 and 64 reads ten bytes straight into a zeroed long double, which
           relies on the host's 80-bit format. */
        memcpy(&x, rt_ptr(address, 10), 10);
        return x;
    }
}

static long double load_mem_int(uint32_t address, uint32_t bits) {
    /* The casts sign-extend, so 0xFFFF loads as -1. */
    if (bits == 16) return (int16_t)RD16(address);
    if (bits == 32) return (int32_t)RD32(address);
    return (long double)(int64_t)((uint64_t)RD32(address) | ((uint64_t)RD32(address + 4u) << 32));
}

static void store_mem_real(uint32_t address, uint32_t bits, long double x) {
    if (bits == 32) {
        float f = (float)x;
        uint32_t v;
        memcpy(&v, &f, 4);
        WR32(address, v);
    } else if (bits == 64) {
        double d = (double)x;
        uint64_t v;
        memcpy(&v, &d, 8);
        WR32(address, (uint32_t)v);
        WR32(address + 4u, (uint32_t)(v >> 32));
    } else {
        memcpy(rt_ptr(address, 10), &x, 10);
    }
}

static long double round_cw(long double x) {
    /* Rounding control sits in bits 10 and 11. The default case rounds half to even: 2.5 has floor
       2 and remainder 0.5, and 2 is even, giving 2; 3.5 gives 4; -2.5 has floor -3, which is odd,
       giving -2. */
    switch ((cpu.fpu.cw >> 10) & 3u) {
    case 1: return floorl(x);
    case 2: return ceill(x);
    case 3: return truncl(x);
    default: {
        long double f = floorl(x), diff = x - f;
        if (diff > 0.5L) return f + 1.0L;
        if (diff < 0.5L) return f;
        return fmodl(f, 2.0L) == 0.0L ? f : f + 1.0L;
    }
    }
}

static void store_mem_int(uint32_t address, uint32_t bits, long double x) {
    long double v = round_cw(x);
    if (bits == 16) {
        /* A NaN or out-of-range value stores the integer indefinite, the most negative value:
           40000.0 stored to 16 bits writes 0x8000. */
        int ok = !isnan(v) && v >= -32768.0L && v <= 32767.0L;
        WR16(address, ok ? (uint32_t)(int32_t)v : 0x8000u);
    } else if (bits == 32) {
        int ok = !isnan(v) && v >= -2147483648.0L && v <= 2147483647.0L;
        WR32(address, ok ? (uint32_t)(int32_t)(int64_t)v : 0x80000000u);
    } else {
        /* The upper bound is exclusive because 2^63 is exact in long double but does not fit
           int64_t. */
        int ok = !isnan(v) && v >= -9223372036854775808.0L && v < 9223372036854775808.0L;
        uint64_t u = ok ? (uint64_t)(int64_t)v : 0x8000000000000000ull;
        WR32(address, (uint32_t)u);
        WR32(address + 4u, (uint32_t)(u >> 32));
    }
}

/* The value an operand stands for. */
static long double real_of(FpuArg x) {
    /* Kinds other than register and memory give 0. */
    if (x.kind == RT_FA_ST) return *st(x.value);
    if (x.kind == RT_FA_MEM) return load_mem_real(x.value, x.bits);
    return 0.0L;
}

static void set_cc(uint32_t bits) { cpu.fpu.sw = (uint16_t)((cpu.fpu.sw & ~SW_CC) | bits); }

static void compare(long double x, long double y) {
    /* An unordered result sets C0, C2 and C3. set_cc replaces all four bits, so C1 is always
       cleared here. */
    if (isnan(x) || isnan(y))
        set_cc(SW_C0 | SW_C2 | SW_C3);
    else if (x < y)
        set_cc(SW_C0);
    else if (x == y)
        set_cc(SW_C3);
    else
        set_cc(0);
}

static void compare_eflags(long double x, long double y) {
    uint32_t f;
    if (isnan(x) || isnan(y))
        f = RT_ZF | RT_PF | RT_CF;
    else if (x < y)
        f = RT_CF;
    else if (x == y)
        f = RT_ZF;
    else
        f = 0;
    rt_fix_flags();
    /* Only the RT_STATUS_FLAGS bits change, and they become exactly the chosen ZF, PF and CF; C1
       is then cleared while C0, C2 and C3 keep their values. */
    cpu.flags = (cpu.flags & ~RT_STATUS_FLAGS) | f;
    set_cc(cpu.fpu.sw & SW_CC & ~SW_C1);
}

/* ---- loads and stores ---- */

void FPU_FLD(FpuArg x) { push(real_of(x)); }
void FPU_FILD(FpuArg x) { push(load_mem_int(x.value, x.bits)); }
void FPU_FST(FpuArg x) {
    /* A register destination is tagged full; a memory store narrows through the C conversion to
       float or double. */
    if (x.kind == RT_FA_ST) {
        *st(x.value) = *st(0);
        set_tag(phys(x.value), 0);
    } else {
        store_mem_real(x.value, x.bits, *st(0));
    }
}
void FPU_FSTP(FpuArg x) {
    FPU_FST(x);
    pop();
}
void FPU_FIST(FpuArg x) { store_mem_int(x.value, x.bits, *st(0)); }
void FPU_FISTP(FpuArg x) {
    FPU_FIST(x);
    pop();
}
void FPU_FLDZ(void) { push(0.0L); }
void FPU_FLD1(void) { push(1.0L); }
void FPU_FLDPI(void) { push(3.14159265358979323846264338327950288L); }
void FPU_FLDL2E(void) { push(1.44269504088896340735992468100189214L); }
void FPU_FLDL2T(void) { push(3.32192809488736234787031942948939018L); }
void FPU_FLDLG2(void) { push(0.301029995663981195213738894724493027L); }
void FPU_FLDLN2(void) { push(0.693147180559945309417232121458176568L); }
void FPU_FXCH(FpuArg x) {
    /* Without a register operand, the exchange is with ST(1). */
    unsigned i = x.kind == RT_FA_ST ? x.value : 1u;
    long double t = *st(0);
    *st(0) = *st(i);
    *st(i) = t;
}

/* ---- arithmetic ---- */

enum { OP_ADD, OP_SUB, OP_SUBR, OP_MUL, OP_DIV, OP_DIVR };

static long double apply(int op, long double x, long double y) {
    /* SUBR and DIVR reverse the operands: y - x and y / x. */
    switch (op) {
    case OP_ADD: return x + y;
    case OP_SUB: return x - y;
    case OP_SUBR: return y - x;
    case OP_MUL: return x * y;
    case OP_DIV: return x / y;
    default: return y / x;
    }
}

/* ST(0) = ST(0) op operand. */
static void arith(int op, FpuArg x) { *st(0) = apply(op, *st(0), real_of(x)); }
/* ST(i) = ST(i) op ST(0) (the two-operand forms with ST(0) second). */
static void arith2(int op, FpuArg dst, FpuArg src) {
    /* A non-register destination falls back to ST(0). */
    long double *d = dst.kind == RT_FA_ST ? st(dst.value) : st(0);
    *d = apply(op, *d, real_of(src));
}
static void arithp(int op, FpuArg x) {
    /* No operand means ST(1). The result lands in ST(i) before the pop, so FADDP with no operand
       leaves the sum in the new ST(0). */
    unsigned i = x.kind == RT_FA_ST ? x.value : 1u;
    *st(i) = apply(op, *st(i), *st(0));
    pop();
}
static void arith_int(int op, FpuArg x) { *st(0) = apply(op, *st(0), load_mem_int(x.value, x.bits)); }

/* Each operation in its four forms: FPU_Fop, FPU_Fop2, FPU_FopP, FPU_FIop. */
#define FPU_ARITH_FORMS(NAME, OP)                                            \
    void FPU_F##NAME(FpuArg x) { arith(OP, x); }                             \
    void FPU_F##NAME##2(FpuArg d, FpuArg s) { arith2(OP, d, s); }            \
    void FPU_F##NAME##P(FpuArg x) { arithp(OP, x); }                         \
    void FPU_FI##NAME(FpuArg x) { arith_int(OP, x); }
/* Each line defines four entry points, for example FPU_FADD, FPU_FADD2, FPU_FADDP and FPU_FIADD. */
FPU_ARITH_FORMS(ADD, OP_ADD)
FPU_ARITH_FORMS(SUB, OP_SUB)
FPU_ARITH_FORMS(SUBR, OP_SUBR)
FPU_ARITH_FORMS(MUL, OP_MUL)
FPU_ARITH_FORMS(DIV, OP_DIV)
FPU_ARITH_FORMS(DIVR, OP_DIVR)
#undef FPU_ARITH_FORMS

void FPU_FCHS(void) { *st(0) = -*st(0); }
void FPU_FABS(void) { *st(0) = fabsl(*st(0)); }
void FPU_FSQRT(void) { *st(0) = sqrtl(*st(0)); }
void FPU_FRNDINT(void) { *st(0) = round_cw(*st(0)); }
void FPU_FSCALE(void) {
    /* ST(1) is truncated toward zero and clamped to plus or minus 100000 so that the int
       conversion cannot overflow. That range still sends any nonzero finite extended value to zero
       or infinity. */
    long double k = truncl(*st(1));
    if (k > 100000.0L) k = 100000.0L;
    if (k < -100000.0L) k = -100000.0L;
    *st(0) = scalbnl(*st(0), (int)k);
}
/* Both remainders reduce completely in one step (C2 = 0), where the
 * processor may need several for far-apart exponents: the guest's loop
 * "repeat while C2" ends with the same remainder and quotient bits. */
void FPU_FPREM(void) {
    long double x = *st(0), y = *st(1), q = truncl(x / y);
    /* The low three bits of the quotient go to C0 (bit 2), C3 (bit 1) and C1 (bit 0), and C2 is
       cleared. With 7 and 2 the quotient is 3, so C3 and C1 are set and the remainder is 1. */
    unsigned long long qi = (unsigned long long)fabsl(fmodl(q, 8.0L));
    *st(0) = fmodl(x, y);
    set_cc(((qi & 4u) ? SW_C0 : 0) | ((qi & 2u) ? SW_C3 : 0) | ((qi & 1u) ? SW_C1 : 0));
}
void FPU_FSIN(void) {
    *st(0) = sinl(*st(0));
    /* Clears C2 to report the argument as fully reduced; C0, C1 and C3 keep their values. */
    set_cc(cpu.fpu.sw & SW_CC & ~SW_C2);
}
void FPU_FCOS(void) {
    *st(0) = cosl(*st(0));
    set_cc(cpu.fpu.sw & SW_CC & ~SW_C2);
}
void FPU_FPTAN(void) {
    *st(0) = tanl(*st(0));
    /* Pushes 1.0 after the tangent, so ST(0) is 1.0 and ST(1) holds the tangent. */
    push(1.0L);
    set_cc(cpu.fpu.sw & SW_CC & ~SW_C2);
}
/* atan2l of ST(1) over ST(0) replaces ST(1), and the pop then makes it ST(0). */
void FPU_FPATAN(void) {
    *st(1) = atan2l(*st(1), *st(0));
    pop();
}
void FPU_FSINCOS(void) {
    /* The sine stays in the old slot and the cosine is pushed, so ST(0) is the cosine and ST(1)
       the sine. */
    long double x = *st(0);
    *st(0) = sinl(x);
    push(cosl(x));
    set_cc(cpu.fpu.sw & SW_CC & ~SW_C2);
}
/* IEEE remainder: the quotient rounded to nearest. */
void FPU_FPREM1(void) {
    long double x = *st(0), y = *st(1), q = x / y;
    long double f = floorl(q), d = q - f;
    unsigned long long qi;
    /* Rounds the quotient half to even, as round_cw does in its default mode: 5 by 2 gives 2.5,
       whose floor 2 is even, so q = 2, only C3 is set, and the remainder is 1. */
    q = d > 0.5L ? f + 1.0L : d < 0.5L ? f : (fmodl(f, 2.0L) == 0.0L ? f : f + 1.0L);
    qi = (unsigned long long)fabsl(fmodl(q, 8.0L));
    *st(0) = remainderl(x, y);
    set_cc(((qi & 4u) ? SW_C0 : 0) | ((qi & 2u) ? SW_C3 : 0) | ((qi & 1u) ? SW_C1 : 0));
}
void FPU_F2XM1(void) { *st(0) = exp2l(*st(0)) - 1.0L; }
/* ST(1) times log2 of ST(0) replaces ST(1); the pop then makes it ST(0). */
void FPU_FYL2X(void) {
    *st(1) = *st(1) * log2l(*st(0));
    pop();
}

/* ---- comparisons ---- */

void FPU_FCOM(FpuArg x) { compare(*st(0), x.kind == RT_FA_NONE ? *st(1) : real_of(x)); }
/* FCOM, and through it this form, compares ST(0) with ST(1) when it is given no operand. */
void FPU_FCOMP(FpuArg x) {
    FPU_FCOM(x);
    pop();
}
void FPU_FCOMPP(void) {
    compare(*st(0), *st(1));
    pop();
    pop();
}
/* The unordered forms behave the same, since exceptions are not tracked. */
void FPU_FUCOM(FpuArg x) { FPU_FCOM(x); }
void FPU_FUCOMP(FpuArg x) { FPU_FCOMP(x); }
void FPU_FUCOMPP(void) { FPU_FCOMPP(); }
void FPU_FICOM(FpuArg x) { compare(*st(0), load_mem_int(x.value, x.bits)); }
void FPU_FICOMP(FpuArg x) {
    FPU_FICOM(x);
    pop();
}
/* "fcomi st(i)": ST(0) against ST(i), result in ZF, PF and CF. */
void FPU_FCOMI(FpuArg x) { compare_eflags(*st(0), real_of(x)); }
void FPU_FCOMIP(FpuArg x) {
    FPU_FCOMI(x);
    pop();
}
void FPU_FUCOMI(FpuArg x) { FPU_FCOMI(x); }
void FPU_FUCOMIP(FpuArg x) { FPU_FCOMIP(x); }
void FPU_FTST(void) { compare(*st(0), 0.0L); }
void FPU_FXAM(void) {
    long double x = *st(0);
    /* C1 takes the sign. An empty tag wins over the value; -0.0 in a full register gives C1 and
       C3. */
    uint32_t cc = signbit(x) ? SW_C1 : 0;
    if (is_empty(0))
        cc |= SW_C3 | SW_C0;
    else if (isnan(x))
        cc |= SW_C0;
    else if (isinf(x))
        cc |= SW_C2 | SW_C0;
    else if (x == 0.0L)
        cc |= SW_C3;
    else if (fpclassify(x) == FP_SUBNORMAL)
        cc |= SW_C3 | SW_C2;
    else
        cc |= SW_C2;
    set_cc(cc);
}

/* ---- control ---- */

static uint16_t status_word(void) { return (uint16_t)((cpu.fpu.sw & ~0x3800u) | ((cpu.fpu.top & 7u) << 11)); }

/* status_word writes TOP into bits 11 to 13 in place of whatever sw holds there: top 5 gives
   0x2800 in those bits. */
void FPU_FNSTSW(FpuArg x) {
    /* A register operand means AX. */
    if (x.kind == RT_FA_REG)
        cpu.r[0].w = status_word();
    else
        WR16(x.value, status_word());
}
void FPU_FNSTCW(FpuArg x) { WR16(x.value, cpu.fpu.cw); }
void FPU_FLDCW(FpuArg x) { cpu.fpu.cw = (uint16_t)RD16(x.value); }
void FPU_FNINIT(void) { rt_fpu_reset(); }
/* Clears bits 0 to 7 and bit 15 of the status word. */
void FPU_FNCLEX(void) { cpu.fpu.sw &= (uint16_t)~0x80ffu; }
/* Tags the register empty without moving top or touching its value; no operand means ST(0). */
void FPU_FFREE(FpuArg x) { set_tag(phys(x.kind == RT_FA_ST ? x.value : 0u), 3); }
/* These change top only; the tags stay as they were. */
void FPU_FINCSTP(void) { cpu.fpu.top = (cpu.fpu.top + 1u) & 7u; }
void FPU_FDECSTP(void) { cpu.fpu.top = (cpu.fpu.top - 1u) & 7u; }
void FPU_FNOP(void) {}
/* The waiting forms behave like the no-wait ones. */
void FPU_FSTSW(FpuArg x) { FPU_FNSTSW(x); }
void FPU_FSTCW(FpuArg x) { FPU_FNSTCW(x); }
void FPU_FINIT(void) { FPU_FNINIT(); }
void FPU_FCLEX(void) { FPU_FNCLEX(); }
