/* String instructions: source DS:ESI, destination ES:EDI, count ECX, step
 * from the direction flag. A repeat with ECX = 0 does nothing and leaves the
 * flags alone; CMPS and SCAS record the flags of their last comparison. */
#include "cpu.h"

/* With DF set, the step is the size negated, so adding it counts down: size 4 gives 0xFFFFFFFC. */
static inline uint32_t step(uint32_t size) { return cpu.df ? (uint32_t)0u - size : size; }

static inline uint32_t rd(uint32_t a, uint32_t size) {
    return size == 1 ? RD8(a) : size == 2 ? RD16(a) : RD32(a);
}
static inline void wr(uint32_t a, uint32_t v, uint32_t size) {
    if (size == 1)
        WR8(a, v);
    else if (size == 2)
        WR16(a, v);
    else
        WR32(a, v);
}
static inline uint32_t acc(uint32_t size) {
    return size == 1 ? cpu.r[0].b.l : size == 2 ? cpu.r[0].w : cpu.r[0].d;
}

static inline void movs(uint32_t size) {
    /* ES:EDI is cpu.sb[0] plus EDI, and DS:ESI is cpu.sb[3] plus ESI. */
    wr(cpu.sb[0] + cpu.r[7].d, rd(cpu.sb[3] + cpu.r[6].d, size), size);
    cpu.r[6].d += step(size);
    cpu.r[7].d += step(size);
}
static inline void stos(uint32_t size) {
    wr(cpu.sb[0] + cpu.r[7].d, acc(size), size);
    cpu.r[7].d += step(size);
}
static inline void lods(uint32_t size) {
    uint32_t v = rd(cpu.sb[3] + cpu.r[6].d, size);
    if (size == 1)
        cpu.r[0].b.l = (uint8_t)v;
    else if (size == 2)
        cpu.r[0].w = (uint16_t)v;
    else
        cpu.r[0].d = v;
    cpu.r[6].d += step(size);
}
static inline void compare(uint32_t x, uint32_t y, uint32_t size) {
    uint32_t width = size * 8u;
    /* Flags are recorded as a subtraction x - y at the element width: bytes 0x10 and 0x20 give
       0xF0. */
    LF(LF_SUB, width, x, y, (x - y) & rt_mask(width), 0);
}
static inline void cmps(uint32_t size) {
    /* CMPS subtracts the destination from the source; SCAS below subtracts memory from the
       accumulator. */
    uint32_t x = rd(cpu.sb[3] + cpu.r[6].d, size), y = rd(cpu.sb[0] + cpu.r[7].d, size);
    compare(x, y, size);
    cpu.r[6].d += step(size);
    cpu.r[7].d += step(size);
}
static inline void scas(uint32_t size) {
    uint32_t y = rd(cpu.sb[0] + cpu.r[7].d, size);
    compare(acc(size), y, size);
    cpu.r[7].d += step(size);
}

/* Block copies and fills go through host memory when they run upwards and
 * lie inside guest memory; a copy whose destination starts inside its
 * source repeats a pattern element by element, so it takes the slow way. */
static int block_in_memory(uint32_t at, uint64_t bytes) { return (uint64_t)at + bytes <= cpu.mem_size; }

static void rep_movs(uint32_t size) {
    /* The byte count is taken in 64 bits so that ECX times 4 cannot wrap. */
    uint64_t bytes = (uint64_t)cpu.r[1].d * size;
    uint32_t src = cpu.sb[3] + cpu.r[6].d, dst = cpu.sb[0] + cpu.r[7].d;
    /* The fast path needs a forward copy, a non-zero count, both blocks inside memory, and a
       destination that does not start strictly inside the source. A byte copy with src 100, dst
       101 and ECX 10 goes the slow way and repeats the byte at 100; a dst at or below src gives
       the same result with memmove. */
    if (!cpu.df && cpu.r[1].d != 0 && block_in_memory(src, bytes) && block_in_memory(dst, bytes) &&
        !(dst > src && dst < src + bytes)) {
        memmove(cpu.mem + dst, cpu.mem + src, (size_t)bytes);
        cpu.r[6].d += (uint32_t)bytes;
        cpu.r[7].d += (uint32_t)bytes;
        /* ESI, EDI and ECX end as the element loop would leave them. */
        cpu.r[1].d = 0;
        return;
    }
    /* The slow path moves one element per count and decrements ECX after each. */
    for (; cpu.r[1].d != 0; cpu.r[1].d--) movs(size);
}
static void rep_stos(uint32_t size) {
    uint64_t bytes = (uint64_t)cpu.r[1].d * size;
    uint32_t dst = cpu.sb[0] + cpu.r[7].d;
    if (!cpu.df && cpu.r[1].d != 0 && block_in_memory(dst, bytes)) {
        uint8_t *p = cpu.mem + dst;
        if (size == 1) {
            /* Bytes fill with memset; wider elements copy the accumulator into each slot. */
            memset(p, cpu.r[0].b.l, (size_t)bytes);
        } else {
            uint32_t v = acc(size);
            for (uint64_t i = 0; i < bytes; i += size) memcpy(p + i, &v, size);
        }
        cpu.r[7].d += (uint32_t)bytes;
        cpu.r[1].d = 0;
        return;
    }
    for (; cpu.r[1].d != 0; cpu.r[1].d--) stos(size);
}
static void rep_lods(uint32_t size) {
    /* Only the last loaded element remains in the accumulator. */
    for (; cpu.r[1].d != 0; cpu.r[1].d--) lods(size);
}
/* want_equal: REPE goes on while equal, REPNE while different. */
static void rep_cmps(uint32_t size, int want_equal) {
    while (cpu.r[1].d != 0) {
        cmps(size);
        /* ECX drops before the ZF test, so on an early stop it counts the elements not yet
           compared. REPE CMPSB with ECX 5 and a difference at the second element stops with ECX 3
           and ZF clear. */
        cpu.r[1].d--;
        if (cZF() != want_equal) break;
    }
}
static void rep_scas(uint32_t size, int want_equal) {
    while (cpu.r[1].d != 0) {
        /* Same rule as rep_cmps, with the accumulator as the left operand. */
        scas(size);
        cpu.r[1].d--;
        if (cZF() != want_equal) break;
    }
}

/* One entry point for each instruction and element size. */
void MOVS8(void) { movs(1); }
void MOVS16(void) { movs(2); }
void MOVS32(void) { movs(4); }
void STOS8(void) { stos(1); }
void STOS16(void) { stos(2); }
void STOS32(void) { stos(4); }
void LODS8(void) { lods(1); }
void LODS16(void) { lods(2); }
void LODS32(void) { lods(4); }
void CMPS8(void) { cmps(1); }
void CMPS16(void) { cmps(2); }
void CMPS32(void) { cmps(4); }
void SCAS8(void) { scas(1); }
void SCAS16(void) { scas(2); }
void SCAS32(void) { scas(4); }
void REP_MOVS8(void) { rep_movs(1); }
void REP_MOVS16(void) { rep_movs(2); }
void REP_MOVS32(void) { rep_movs(4); }
void REP_STOS8(void) { rep_stos(1); }
void REP_STOS16(void) { rep_stos(2); }
void REP_STOS32(void) { rep_stos(4); }
void REP_LODS8(void) { rep_lods(1); }
void REP_LODS16(void) { rep_lods(2); }
void REP_LODS32(void) { rep_lods(4); }
void REPE_CMPS8(void) { rep_cmps(1, 1); }
void REPE_CMPS16(void) { rep_cmps(2, 1); }
void REPE_CMPS32(void) { rep_cmps(4, 1); }
void REPNE_CMPS8(void) { rep_cmps(1, 0); }
void REPNE_CMPS16(void) { rep_cmps(2, 0); }
void REPNE_CMPS32(void) { rep_cmps(4, 0); }
void REPE_SCAS8(void) { rep_scas(1, 1); }
void REPE_SCAS16(void) { rep_scas(2, 1); }
void REPE_SCAS32(void) { rep_scas(4, 1); }
void REPNE_SCAS8(void) { rep_scas(1, 0); }
void REPNE_SCAS16(void) { rep_scas(2, 0); }
void REPNE_SCAS32(void) { rep_scas(4, 0); }
