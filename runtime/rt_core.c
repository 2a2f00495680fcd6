/* CPU state, guest memory, the run loop and its ways out, the function
 * tables, interrupts, ports and polling. */
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "cpu.h"

RtCpu cpu;

/* Runtime-private state: the exit target, the last outcome, the sorted function table and each
   host hook with its user pointer. */
static struct {
    /* Null outside any run; finish aborts instead of jumping when it is null. */
    jmp_buf *exit_to; /* set while rt_run runs */
    RtOutcome outcome;
    FnEntry *fns; /* sorted by address */
    unsigned fn_count;
    RtOutputSink sink;
    void *sink_user;
    RtPortIn port_in;
    RtPortOut port_out;
    void *port_user;
    RtIntHook int_hook;
    void *int_user;
    RtPollHook poll_hook;
    void *poll_user;
    RtSelectorBase sel_base;
    void *sel_user;
} rt;

void rt_fpu_reset(void);

static void reset_cpu(void) {
    /* The memset wipes everything, so memory, its size and the poll budget are saved and restored;
       a budget set before rt_init survives it. */
    uint8_t *mem = cpu.mem;
    uint32_t size = cpu.mem_size;
    uint64_t budget = cpu.budget;
    memset(&cpu, 0, sizeof cpu);
    cpu.mem = mem;
    cpu.mem_size = size;
    cpu.budget = budget;
    cpu.lf_kind = LF_FIXED;
    rt_fpu_reset();
}

int rt_init(uint32_t mem_size) {
    /* Size 0 still asks calloc for one byte, so the block is non-null while mem_size stays 0. The
       old block is freed only after the new one exists, so a failed call leaves memory and CPU
       state as they were. */
    uint8_t *mem = calloc(mem_size ? mem_size : 1u, 1);
    if (!mem) return -1;
    free(cpu.mem);
    cpu.mem = mem;
    cpu.mem_size = mem_size;
    reset_cpu();
    return 0;
}

void rt_shutdown(void) {
    free(cpu.mem);
    cpu.mem = NULL;
    cpu.mem_size = 0;
    rt_clear_fn_tables();
}

uint8_t *rt_mem(void) { return cpu.mem; }
uint32_t rt_mem_size(void) { return cpu.mem_size; }

int rt_load(uint32_t address, const void *data, uint32_t size) {
    /* Summed in 64 bits so it cannot wrap: address 0xFFFFFFF0 with size 0x20 gives 0x100000010 and
       fails. */
    if ((uint64_t)address + size > cpu.mem_size) return -1;
    if (size) memcpy(cpu.mem + address, data, size);
    return 0;
}

/* ---- function tables ---- */

static int by_address(const void *x, const void *y) {
    /* Compares instead of subtracting: 0x80000000 minus 0 would turn negative as an int. */
    uint32_t a1 = ((const FnEntry *)x)->address, a2 = ((const FnEntry *)y)->address;
    return a1 < a2 ? -1 : a1 > a2;
}

int rt_add_fn_table(const FnEntry *table, unsigned count) {
    /* Rows are appended and the whole array re-sorted, so tables may come in any order; on failure
       the old array stays as it was. With duplicate addresses, qsort does not fix which one the
       lookup finds. */
    FnEntry *grown = realloc(rt.fns, (size_t)(rt.fn_count + count) * sizeof *grown + 1);
    if (!grown) return -1;
    if (count) memcpy(grown + rt.fn_count, table, (size_t)count * sizeof *grown);
    rt.fns = grown;
    rt.fn_count += count;
    qsort(rt.fns, rt.fn_count, sizeof *rt.fns, by_address);
    return 0;
}

void rt_clear_fn_tables(void) {
    free(rt.fns);
    rt.fns = NULL;
    rt.fn_count = 0;
}

RtFn rt_lookup_fn(uint32_t address) {
    /* Lower-bound search. With rows 0x100, 0x200, 0x300, looking up 0x200 ends at lo = 1 and
       matches; 0x250 ends at lo = 2, whose 0x300 differs, so the result is null. */
    unsigned lo = 0, hi = rt.fn_count;
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        if (rt.fns[mid].address < address)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < rt.fn_count && rt.fns[lo].address == address) return rt.fns[lo].fn;
    return NULL;
}

/* ---- registers for the host ---- */

uint32_t rt_get_reg(int n) { return cpu.r[n & 7].d; }
/* Register numbers wrap modulo 8 here and in rt_get_reg, so 9 reaches ECX. */
void rt_set_reg(int n, uint32_t value) { cpu.r[n & 7].d = value; }
void rt_set_stack(uint32_t esp) { cpu.r[4].d = esp; }
uint16_t rt_get_seg(int n) { return (n >= 0 && n < 6) ? cpu.seg[n] : 0; }
void rt_set_seg_selector(int n, uint16_t selector) {
    if (n >= 0 && n < 6) set_seg(n, selector);
}
uint32_t rt_get_eflags(void) { return get_eflags(); }
void rt_set_eflags(uint32_t value) { set_eflags(value); }

void set_seg(int n, uint16_t selector) {
    if (n < 0 || n > 5) return;
    cpu.seg[n] = selector;
    /* Bases are cached in cpu.sb, which the string instructions add to ESI and EDI, so a selector
       change takes effect there at once. */
    cpu.sb[n] = rt.sel_base ? rt.sel_base(rt.sel_user, selector) : 0u;
}

void PUSHAD(void) {
    /* ESP is read before the first push, so its slot holds the value from before PUSHAD; EAX goes
       first and EDI ends lowest. */
    uint32_t sp = cpu.r[4].d;
    for (int i = 0; i < 8; i++) PUSH32(i == 4 ? sp : cpu.r[i].d);
}

void POPAD(void) {
    /* Reverse order of PUSHAD; the saved ESP is popped and discarded. */
    for (int i = 7; i >= 0; i--) {
        uint32_t v = POP32();
        if (i != 4) cpu.r[i].d = v;
    }
}

/* ---- running and stopping ---- */

static _Noreturn void finish(void) {
    /* With no run to return to, the message goes to stderr and the process aborts. */
    if (!rt.exit_to) {
        fprintf(stderr, "runtime: %s\n", rt.outcome.message);
        abort();
    }
    /* Lands at rt_run's setjmp with 1, which skips the entry call. */
    longjmp(*rt.exit_to, 1);
}

static void set_outcome(RtStop stop, int exit_code, uint32_t address, const char *fmt, ...) {
    va_list args;
    /* Cleared so that detail and detail2 of an earlier outcome cannot leak into this one. */
    memset(&rt.outcome, 0, sizeof rt.outcome);
    rt.outcome.stop = stop;
    rt.outcome.exit_code = exit_code;
    rt.outcome.address = address;
    va_start(args, fmt);
    vsnprintf(rt.outcome.message, sizeof rt.outcome.message, fmt, args);
    va_end(args);
}

void rt_stop(RtStop stop, int exit_code, uint32_t address, const char *message) {
    /* Passing the text through "%s" keeps percent signs in it from being read as a format. */
    set_outcome(stop, exit_code, address, "%s", message ? message : "");
    finish();
}

_Noreturn void rt_fault(uint32_t number, uint32_t address, uint32_t detail2, const char *what) {
    set_outcome(RT_FAULTED, 0, address, "%s at 0x%x", what, address);
    rt.outcome.detail = number;
    rt.outcome.detail2 = detail2;
    finish();
}

_Noreturn void TRAP(uint32_t address) {
    set_outcome(RT_TRAPPED, 0, address, "no translation at 0x%x", address);
    finish();
}

_Noreturn void rt_bad_access(uint32_t address, unsigned size) {
    set_outcome(RT_FAULTED, 0, 0, "access of %u bytes outside guest memory at 0x%x", size, address);
    rt.outcome.detail = RT_FAULT_MEMORY;
    rt.outcome.detail2 = address;
    finish();
}

RtOutcome rt_run(RtFn entry) {
    jmp_buf here;
    /* The outer target is saved and restored, so an rt_run nested inside a hook returns to its own
       caller. Only a normal return records RT_RETURNED; every stop arrives by longjmp with the
       outcome already set. */
    jmp_buf *outer = rt.exit_to;
    rt.exit_to = &here;
    if (setjmp(here) == 0) {
        entry();
        set_outcome(RT_RETURNED, 0, 0, "returned");
    }
    rt.exit_to = outer;
    return rt.outcome;
}

RtOutcome rt_call(RtFn fn, uint32_t return_address) {
    uint32_t sp = cpu.r[4].d - 4u;
    /* Checked before pushing and returned directly, because no rt_run is active yet to catch a
       fault. ESP 0 gives sp 0xFFFFFFFC, which fails with a zero SS base. */
    if ((uint64_t)cpu.sb[2] + sp + 4u > cpu.mem_size) {
        RtOutcome bad;
        memset(&bad, 0, sizeof bad);
        bad.stop = RT_FAULTED;
        bad.detail = RT_FAULT_MEMORY;
        bad.detail2 = sp;
        snprintf(bad.message, sizeof bad.message, "stack outside guest memory at 0x%x", sp);
        return bad;
    }
    PUSH32(return_address);
    return rt_run(fn);
}

/* ---- output, interrupts, ports ---- */

void rt_set_output(RtOutputSink sink, void *user) {
    rt.sink = sink;
    rt.sink_user = user;
}

static void write_out(int handle, const char *data, size_t size) {
    if (rt.sink) {
        rt.sink(rt.sink_user, handle, data, size);
    } else {
        fwrite(data, 1, size, stderr);
        fflush(stderr);
    }
}

void rt_set_ports(RtPortIn in, RtPortOut out, void *user) {
    rt.port_in = in;
    rt.port_out = out;
    rt.port_user = user;
}
void rt_set_int_hook(RtIntHook hook, void *user) {
    rt.int_hook = hook;
    rt.int_user = user;
}
void rt_set_poll_hook(RtPollHook hook, void *user) {
    rt.poll_hook = hook;
    rt.poll_user = user;
}
void rt_set_selector_base(RtSelectorBase hook, void *user) {
    rt.sel_base = hook;
    rt.sel_user = user;
}
void rt_set_poll_budget(uint64_t steps) { cpu.budget = steps; }

/* The DOS services the game uses: write to a handle and exit. The write
 * leaves every register and flag as it was: the fixture game's calls count
 * on it, and the game checks no result. */
static int dos_service(void) {
    uint8_t ah = cpu.r[0].b.h;
    if (ah == 0x4c) {
        set_outcome(RT_EXITED, cpu.r[0].b.l, 0, "exit %u", cpu.r[0].b.l);
        finish();
    }
    if (ah == 0x40) {
        uint16_t handle = cpu.r[3].w;
        uint32_t count = cpu.r[1].d, at = cpu.r[2].d;
        /* Checked in 64 bits before the write; handles other than 1 and 2 write nothing yet still
           count as handled. */
        if ((uint64_t)at + count > cpu.mem_size) rt_bad_access(at, count);
        if (handle == 1 || handle == 2) write_out(handle, (const char *)cpu.mem + at, count);
        return 1;
    }
    return 0;
}

void rt_int(uint32_t number) {
    /* The hook sees the number cut to 8 bits and goes first; the int 0x21 services run only when
       it declines. */
    if (rt.int_hook && rt.int_hook(rt.int_user, (uint8_t)number)) return;
    if (number == 0x21 && dos_service()) return;
    set_outcome(RT_FAULTED, 0, 0, "interrupt 0x%x (AX=0x%x) not handled", number, cpu.r[0].w);
    rt.outcome.detail = RT_FAULT_INTERRUPT;
    rt.outcome.detail2 = number;
    finish();
}

uint32_t rt_in(uint32_t port, int width) {
    /* With no hook, every read is all ones cut to the width: 0xFF for 8 bits. */
    uint32_t v = rt.port_in ? rt.port_in(rt.port_user, (uint16_t)port, width) : 0xffffffffu;
    return v & rt_mask((uint32_t)width);
}

void rt_out(uint32_t port, uint32_t value, int width) {
    if (rt.port_out) rt.port_out(rt.port_user, (uint16_t)port, value & rt_mask((uint32_t)width), width);
}

/* ---- polling ---- */

static void spend_step(void) {
    /* A budget of 0 means no limit and is never decremented. A budget of 3 stops on the third
       step, after which it is 0 again, so there is no limit until it is set anew. */
    if (cpu.budget != 0 && --cpu.budget == 0) {
        set_outcome(RT_STOPPED, 0, 0, "step budget spent");
        finish();
    }
}

void rt_poll_slow(void) {
    spend_step();
    /* The hook runs only when the low 12 bits of cpu.poll_count are zero; this routine leaves
       poll_count alone. */
    if (rt.poll_hook && (cpu.poll_count & 4095u) == 0) rt.poll_hook(rt.poll_user);
}

void rt_wait_loop(void) {
    spend_step();
    if (rt.poll_hook) rt.poll_hook(rt.poll_user);
}

/* ---- indirect and far transfers ---- */

void CALL_INDIRECT(uint32_t target) {
    RtFn fn = rt_lookup_fn(target);
    /* Only an exact entry address matches; otherwise the target is both the fault address and
       detail2. */
    if (!fn) rt_fault(RT_FAULT_INDIRECT, target, target, "indirect call to an address without a function");
    fn();
}

void JUMP_INDIRECT(uint32_t target) {
    RtFn fn = rt_lookup_fn(target);
    if (!fn) rt_fault(RT_FAULT_INDIRECT, target, target, "indirect jump to an address without a function");
    fn();
}

_Noreturn void CALL_FAR(uint32_t pointer_address, uint32_t return_address) {
    /* The far pointer is a 32-bit offset followed by a 16-bit selector at +4. They are reported as
       address and detail2, and the call always faults. */
    uint32_t offset = RD32(pointer_address);
    (void)return_address;
    rt_fault(RT_FAULT_FAR, offset, RD16(pointer_address + 4u), "far call");
}

_Noreturn void JUMP_FAR(uint32_t pointer_address) {
    uint32_t offset = RD32(pointer_address);
    rt_fault(RT_FAULT_FAR, offset, RD16(pointer_address + 4u), "far jump");
}
