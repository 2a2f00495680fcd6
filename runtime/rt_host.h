/* Host side of the runtime: what a program that runs recompiled code (the
 * engine, the tests, the benchmarks) uses to set up the guest and run it.
 * The generated code itself only sees cpu.h.
 *
 * Usable from C and C++. Every name starts with rt_ / Rt so that nothing here
 * collides with the locals of the generated code. */
#ifndef VXR_RT_HOST_H
#define VXR_RT_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One row of a generated function table: the guest entry address and the C
 * function translated from it. */
typedef struct FnEntry {
    uint32_t address;
    void (*fn)(void);
} FnEntry;

typedef void (*RtFn)(void);

/* How rt_run ended. */
typedef enum RtStop {
    RT_RETURNED = 0, /* the entry function returned */
    RT_EXITED,       /* int 0x21 AH=0x4C: exit_code holds AL */
    RT_TRAPPED,      /* TRAP: no translation at address */
    RT_FAULTED,      /* a CPU fault (divide error, bad memory access, far transfer...) */
    RT_STOPPED       /* the poll budget ran out, or the host called rt_stop */
} RtStop;

/* Fault numbers reported in RtOutcome.detail for RT_FAULTED. */
enum {
    RT_FAULT_DIVIDE = 0,     /* #DE */
    RT_FAULT_MEMORY = 14,    /* access outside guest memory; detail2 = bad address */
    RT_FAULT_INDIRECT = 256, /* indirect call/jump to an address with no function */
    RT_FAULT_FAR = 257,      /* far call or jump */
    RT_FAULT_INTERRUPT = 258 /* software interrupt nobody handles */
};

typedef struct RtOutcome {
    RtStop stop;
    int exit_code;     /* RT_EXITED */
    uint32_t address;  /* instruction address of a trap or fault, when known */
    uint32_t detail;   /* fault number */
    uint32_t detail2;  /* bad address of a memory fault, target of an indirect transfer */
    char message[160];
} RtOutcome;

/* Guest memory: one flat block at linear address 0, zero-filled. Returns 0 on
 * success, -1 when it cannot be allocated. Calling it again replaces the
 * memory and resets the CPU state. */
int rt_init(uint32_t mem_size);
void rt_shutdown(void);
uint8_t *rt_mem(void);
uint32_t rt_mem_size(void);
/* Copies bytes into guest memory (a relocated LE object, say). Returns 0, or
 * -1 when the range does not fit. */
int rt_load(uint32_t address, const void *data, uint32_t size);

/* The generated function table, for CALL_INDIRECT and JUMP_INDIRECT. The
 * table need not be sorted; the runtime keeps its own sorted copy. Several
 * tables (several modules) may be added. */
int rt_add_fn_table(const FnEntry *table, unsigned count);
void rt_clear_fn_tables(void);
RtFn rt_lookup_fn(uint32_t address);

/* Registers: 0 EAX 1 ECX 2 EDX 3 EBX 4 ESP 5 EBP 6 ESI 7 EDI. */
uint32_t rt_get_reg(int n);
void rt_set_reg(int n, uint32_t value);
void rt_set_stack(uint32_t esp);
/* Segments: 0 ES 1 CS 2 SS 3 DS 4 FS 5 GS. Flat memory: every base is 0
 * unless a selector-base hook says otherwise. */
uint16_t rt_get_seg(int n);
void rt_set_seg_selector(int n, uint16_t selector);
uint32_t rt_get_eflags(void);
void rt_set_eflags(uint32_t value);

/* Runs entry() until it returns, the game exits, traps or faults. The
 * return address must already be on the guest stack when the caller wants
 * the guest's ret to find one (rt_call does that). */
RtOutcome rt_run(RtFn entry);
/* Pushes return_address, then runs fn. */
RtOutcome rt_call(RtFn fn, uint32_t return_address);
/* Ends the current rt_run from inside a hook. Does not return. */
void rt_stop(RtStop stop, int exit_code, uint32_t address, const char *message);

/* Game text output of int 0x21 AH=0x40 (handles 1 and 2). Default: the
 * host's standard error. A null sink restores the default. */
typedef void (*RtOutputSink)(void *user, int handle, const char *data, size_t size);
void rt_set_output(RtOutputSink sink, void *user);

/* Optional hooks; a null function removes one. */
typedef uint32_t (*RtPortIn)(void *user, uint16_t port, int width);
typedef void (*RtPortOut)(void *user, uint16_t port, uint32_t value, int width);
/* Returns non-zero when it handled the interrupt; otherwise the runtime's own
 * int 0x21 services run, and any other number faults. */
typedef int (*RtIntHook)(void *user, uint8_t number);
typedef void (*RtPollHook)(void *user);
typedef uint32_t (*RtSelectorBase)(void *user, uint16_t selector);
void rt_set_ports(RtPortIn in, RtPortOut out, void *user);
void rt_set_int_hook(RtIntHook hook, void *user);
/* The poll hook runs on every WAIT_LOOP and on every 4096th POLL. */
void rt_set_poll_hook(RtPollHook hook, void *user);
void rt_set_selector_base(RtSelectorBase hook, void *user);
/* Each POLL and WAIT_LOOP spends one step; at 0 the run stops with
 * RT_STOPPED. 0 means no limit (the default). */
void rt_set_poll_budget(uint64_t steps);

#ifdef __cplusplus
}
#endif

#endif
