/* Shifts, rotates and divides with the flags x86 gives them. Where x86
 * leaves a flag undefined (OF after a shift of more than one, AF after a
 * shift) the value here is one plausible choice; callers must not rely on
 * it. */
#include "cpu.h"

/* ZF and SF come from the result cut to width, PF from its low byte: 0x03 has two set bits, so PF
   is set. All other flags are left clear for the caller to add. */
static uint32_t parity_zf_sf(uint32_t res, uint32_t width) {
    uint32_t f = 0;
    res &= rt_mask(width);
    if (res == 0) f |= RT_ZF;
    if (res & rt_sign(width)) f |= RT_SF;
    if (!__builtin_parity(res & 0xffu)) f |= RT_PF;
    return f;
}

static uint32_t shl(uint32_t v, uint32_t n, uint32_t width) {
    uint32_t m = rt_mask(width), res, cf, of;
    /* A count of zero returns the value and leaves every flag as it was. */
    if (n == 0) return v & m;
    v &= m;
    res = (uint32_t)(((uint64_t)v << n) & m);
    /* CF is the last bit shifted out, bit width - n of the input, and 0 for counts past the width.
       SHL8(0x81, 1) gives 0x02 with CF 1 and OF 1. */
    cf = n <= width ? (uint32_t)(((uint64_t)v >> (width - n)) & 1u) : 0u;
    of = ((res & rt_sign(width)) != 0) ^ cf;
    cpu.flags = parity_zf_sf(res, width) | (cf ? RT_CF : 0) | (of ? RT_OF : 0);
    cpu.lf_kind = LF_FIXED;
    return res;
}

static uint32_t shr(uint32_t v, uint32_t n, uint32_t width) {
    uint32_t m = rt_mask(width), res, cf, of;
    if (n == 0) return v & m;
    v &= m;
    res = n >= width ? 0u : v >> n;
    cf = n <= width ? (v >> (n - 1u)) & 1u : 0u;
    /* OF is the input's top bit: SHR8(0x81, 1) gives 0x40, CF 1, OF 1. */
    of = (v & rt_sign(width)) != 0;
    cpu.flags = parity_zf_sf(res, width) | (cf ? RT_CF : 0) | (of ? RT_OF : 0);
    cpu.lf_kind = LF_FIXED;
    return res;
}

static uint32_t sar(uint32_t v, uint32_t n, uint32_t width) {
    uint32_t m = rt_mask(width), res, cf;
    int64_t s;
    if (n == 0) return v & m;
    v &= m;
    /* Sign-extends the value so the arithmetic shift fills with copies of the sign. */
    s = (v & rt_sign(width)) ? (int64_t)v - ((int64_t)1 << width) : (int64_t)v;
    {
        /* Counts at or past the width are clamped to width - 1, giving all sign bits, and CF then
           takes the sign. SAR8(0x80, 1) gives 0xC0 with CF 0. OF is left clear. */
        uint32_t k = n >= width ? width - 1u : n;
        res = (uint32_t)(s >> k) & m;
        cf = (uint32_t)((s >> (n >= width ? width - 1u : n - 1u)) & 1);
    }
    cpu.flags = parity_zf_sf(res, width) | (cf ? RT_CF : 0);
    cpu.lf_kind = LF_FIXED;
    return res;
}

/* Rotates leave SF, ZF, PF and AF alone. */
static void set_cf_of(uint32_t cf, uint32_t of) {
    /* rt_fix_flags runs before cpu.flags is read, so the kept bits are those after it. */
    rt_fix_flags();
    cpu.flags = (cpu.flags & ~(RT_CF | RT_OF)) | (cf ? RT_CF : 0) | (of ? RT_OF : 0);
}

static uint32_t rol(uint32_t v, uint32_t n, uint32_t width) {
    uint32_t m = rt_mask(width), k, res, cf;
    v &= m;
    if (n == 0) return v;
    /* Counts are taken modulo the width. A nonzero multiple of the width still sets CF and OF from
       the unchanged value. */
    k = n % width;
    res = k ? ((v << k) | (v >> (width - k))) & m : v;
    /* CF is the bit rotated into bit 0 and OF is the top bit XOR CF: ROL8(0x81, 1) gives 0x03 with
       CF 1 and OF 1. */
    cf = res & 1u;
    set_cf_of(cf, ((res & rt_sign(width)) != 0) ^ cf);
    return res;
}

static uint32_t ror(uint32_t v, uint32_t n, uint32_t width) {
    uint32_t m = rt_mask(width), k, res, top, next;
    v &= m;
    if (n == 0) return v;
    k = n % width;
    res = k ? ((v >> k) | (v << (width - k))) & m : v;
    top = (res & rt_sign(width)) != 0;
    /* OF is the XOR of the top two result bits: ROR8(0x01, 1) gives 0x80 with CF 1 and OF 1. */
    next = (res & (rt_sign(width) >> 1)) != 0;
    set_cf_of(top, top ^ next);
    return res;
}

/* Rotate through carry: width + 1 bits, so 8 and 16 bits go modulo 9 and 17. */
static uint32_t rcl(uint32_t v, uint32_t n, uint32_t width) {
    uint32_t m = rt_mask(width), k, cf;
    uint64_t wide;
    v &= m;
    if (n == 0) return v;
    k = n % (width + 1u);
    cf = (uint32_t)cCF();
    if (k == 0) {
        set_cf_of(cf, ((v & rt_sign(width)) != 0) ^ cf);
        return v;
    }
    /* The carry sits just above the value. RCL8(0x80, 1) with CF 0 makes 0x080, rotated to 0x100,
       so the result is 0x00 with CF 1 and OF 1. */
    wide = ((uint64_t)cf << width) | v; /* width + 1 bits */
    wide = ((wide << k) | (wide >> (width + 1u - k))) & ((((uint64_t)1) << (width + 1u)) - 1u);
    v = (uint32_t)(wide & m);
    cf = (uint32_t)(wide >> width) & 1u;
    set_cf_of(cf, ((v & rt_sign(width)) != 0) ^ cf);
    return v;
}

static uint32_t rcr(uint32_t v, uint32_t n, uint32_t width) {
    uint32_t m = rt_mask(width), k, cf, of;
    uint64_t wide;
    v &= m;
    if (n == 0) return v;
    k = n % (width + 1u);
    cf = (uint32_t)cCF();
    /* For RCR8(0x01, 1) with CF 1, OF = 0 XOR 1 = 1. Then 0x101 rotates to 0x180, giving 0x80 with
       CF 1. */
    of = ((v & rt_sign(width)) != 0) ^ cf; /* from the value before the rotate */
    if (k == 0) {
        set_cf_of(cf, of);
        return v;
    }
    wide = ((uint64_t)cf << width) | v;
    wide = ((wide >> k) | (wide << (width + 1u - k))) & ((((uint64_t)1) << (width + 1u)) - 1u);
    v = (uint32_t)(wide & m);
    cf = (uint32_t)(wide >> width) & 1u;
    set_cf_of(cf, of);
    return v;
}

uint32_t SHL8(uint32_t v, uint32_t n) { return shl(v, n, 8); }
uint32_t SHL16(uint32_t v, uint32_t n) { return shl(v, n, 16); }
uint32_t SHL32(uint32_t v, uint32_t n) { return shl(v, n, 32); }
uint32_t SHR8(uint32_t v, uint32_t n) { return shr(v, n, 8); }
uint32_t SHR16(uint32_t v, uint32_t n) { return shr(v, n, 16); }
uint32_t SHR32(uint32_t v, uint32_t n) { return shr(v, n, 32); }
uint32_t SAR8(uint32_t v, uint32_t n) { return sar(v, n, 8); }
uint32_t SAR16(uint32_t v, uint32_t n) { return sar(v, n, 16); }
uint32_t SAR32(uint32_t v, uint32_t n) { return sar(v, n, 32); }
uint32_t ROL8(uint32_t v, uint32_t n) { return rol(v, n, 8); }
uint32_t ROL16(uint32_t v, uint32_t n) { return rol(v, n, 16); }
uint32_t ROL32(uint32_t v, uint32_t n) { return rol(v, n, 32); }
uint32_t ROR8(uint32_t v, uint32_t n) { return ror(v, n, 8); }
uint32_t ROR16(uint32_t v, uint32_t n) { return ror(v, n, 16); }
uint32_t ROR32(uint32_t v, uint32_t n) { return ror(v, n, 32); }
uint32_t RCL8(uint32_t v, uint32_t n) { return rcl(v, n, 8); }
uint32_t RCL16(uint32_t v, uint32_t n) { return rcl(v, n, 16); }
uint32_t RCL32(uint32_t v, uint32_t n) { return rcl(v, n, 32); }
uint32_t RCR8(uint32_t v, uint32_t n) { return rcr(v, n, 8); }
uint32_t RCR16(uint32_t v, uint32_t n) { return rcr(v, n, 16); }
uint32_t RCR32(uint32_t v, uint32_t n) { return rcr(v, n, 32); }

/* ---- divides ---- */

static _Noreturn void divide_error(uint32_t address) { rt_fault(RT_FAULT_DIVIDE, address, 0, "divide error"); }

void DIV8(uint32_t divisor, uint32_t address) {
    /* A zero divisor or a quotient too wide for the destination faults before any register
       changes: r[0].w = 0x0200 over 2 gives 0x100 and faults. */
    uint32_t d = divisor & 0xffu, x = cpu.r[0].w, q;
    if (d == 0) divide_error(address);
    q = x / d;
    if (q > 0xffu) divide_error(address);
    cpu.r[0].b.l = (uint8_t)q;
    cpu.r[0].b.h = (uint8_t)(x % d);
}

void DIV16(uint32_t divisor, uint32_t address) {
    /* The dividend is r[2].w above r[0].w. The quotient goes to r[0].w and the remainder to
       r[2].w. */
    uint32_t d = divisor & 0xffffu, x = ((uint32_t)cpu.r[2].w << 16) | cpu.r[0].w, q;
    if (d == 0) divide_error(address);
    q = x / d;
    if (q > 0xffffu) divide_error(address);
    cpu.r[0].w = (uint16_t)q;
    cpu.r[2].w = (uint16_t)(x % d);
}

void DIV32(uint32_t divisor, uint32_t address) {
    /* The 64-bit dividend is r[2].d above r[0].d. */
    uint64_t x = ((uint64_t)cpu.r[2].d << 32) | cpu.r[0].d, q;
    if (divisor == 0) divide_error(address);
    q = x / divisor;
    if (q > 0xffffffffu) divide_error(address);
    cpu.r[0].d = (uint32_t)q;
    cpu.r[2].d = (uint32_t)(x % divisor);
}

void IDIV8(uint32_t divisor, uint32_t address) {
    int32_t d = (int8_t)(uint8_t)divisor, x = (int16_t)cpu.r[0].w, q;
    if (d == 0) divide_error(address);
    /* C truncates toward zero and the remainder takes the dividend's sign: -7 over 2 gives -3,
       remainder -1. -32768 over -1 yields 32768, which the range check refuses. */
    q = x / d;
    if (q < -128 || q > 127) divide_error(address);
    cpu.r[0].b.l = (uint8_t)q;
    cpu.r[0].b.h = (uint8_t)(x % d);
}

void IDIV16(uint32_t divisor, uint32_t address) {
    int32_t d = (int16_t)(uint16_t)divisor, q;
    int32_t x = (int32_t)(((uint32_t)cpu.r[2].w << 16) | cpu.r[0].w);
    if (d == 0) divide_error(address);
    /* INT32_MIN over -1 would overflow int32_t, so it faults before dividing; its quotient lies
       outside the 16-bit range anyway. */
    if (x == INT32_MIN && d == -1) divide_error(address);
    q = x / d;
    if (q < -32768 || q > 32767) divide_error(address);
    cpu.r[0].w = (uint16_t)q;
    cpu.r[2].w = (uint16_t)(x % d);
}

void IDIV32(uint32_t divisor, uint32_t address) {
    int64_t d = (int32_t)divisor, q;
    int64_t x = (int64_t)(((uint64_t)cpu.r[2].d << 32) | cpu.r[0].d);
    if (d == 0) divide_error(address);
    /* The same guard for INT64_MIN over -1 in 64 bits. */
    if (x == INT64_MIN && d == -1) divide_error(address);
    q = x / d;
    /* Any quotient outside the signed 32-bit range faults. */
    if (q < INT32_MIN || q > INT32_MAX) divide_error(address);
    cpu.r[0].d = (uint32_t)q;
    cpu.r[2].d = (uint32_t)(x % d);
}
