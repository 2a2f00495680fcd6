/* Functions written the way the recompiler writes them, for the runtime's
 * own checks: the ways out of a run and the host interface, which the
 * comparison with unicorn does not reach. */
#include "cpu.h"

#define TEXT_AT 0x2000u

/* mov ah, 0x40; mov bx, 1; mov ecx, 2; mov edx, TEXT_AT; int 0x21;
 * mov ax, 0x4c07; int 0x21 */
void T_exit_with_text(void) {
    int fz = 0; (void)fz;
    POLL();
    goto L_00001000;
L_00001000:
    WR8(TEXT_AT, 'h');
    WR8(TEXT_AT + 1u, 'i');
    R(0) = (uint32_t)(0x4000u);
    W(3) = (uint16_t)(0x1u);
    R(1) = (uint32_t)(0x2u);
    R(2) = (uint32_t)(TEXT_AT);
    rt_int(0x21u);
    R(6) = (uint32_t)(R(0)); /* EAX after the write */
    W(0) = (uint16_t)(0x4c07u);
    rt_int(0x21u);
    TRAP(0x1010u); return;
}

/* push esp; pop eax; lea eax, [esp-0x20]; push eax; pop esp; ret */
void T_stack_order(void) {
    int fz = 0; (void)fz;
    POLL();
    goto L_00001100;
L_00001100:
    PUSH32(R(4));
    R(0) = (uint32_t)(POP32());
    R(1) = (uint32_t)((uint32_t)(R(4)+0xffffffe0u));
    PUSH32(R(1));
    R(4) = (uint32_t)(POP32());
    R(4) += 0x20u;
    R(4) += 4u; return;
}

/* push 0x4d5 ; popfd ; pushfd ; pop edx ; cld ; ret */
void T_popfd_direction(void) {
    int fz = 0; (void)fz;
    POLL();
    goto L_00001200;
L_00001200:
    PUSH32(0x4d5u);
    set_eflags(POP32());
    R(3) = (uint32_t)(cpu.df);
    PUSH32(get_eflags());
    R(2) = (uint32_t)(POP32());
    cpu.df = 0;
    R(4) += 4u; return;
}

void T_trap(void) {
    int fz = 0; (void)fz;
    POLL();
    TRAP(0x1234u); return;
}

void T_indirect_nowhere(void) {
    {
      uint32_t t = R(0);
      PUSH32(0x1305u); CALL_INDIRECT(t);
    }
    R(4) += 4u; return;
}

void T_callee(void) {
    R(0) += 1u;
    R(4) += 4u; return;
}

void T_indirect_known(void) {
    {
      uint32_t t = R(1);
      PUSH32(0x1405u); CALL_INDIRECT(t);
    }
    R(4) += 4u; return;
}

void T_bad_memory(void) {
    R(0) = (uint32_t)(RD32((uint32_t)(SB(3)+0xfffffff0u)));
    R(4) += 4u; return;
}

void T_divide_by_zero(void) {
    R(1) = 0;
    DIV32(R(1), 0x1600u);
    R(4) += 4u; return;
}

void T_endless(void) {
    int fz = 0; (void)fz;
    POLL();
    goto L_00001700;
L_00001700:
    { POLL(); goto L_00001700; }
}

/* rep stosd with ECX = 0 and a shift by 0 keep the flags; a repeated
 * compare leaves the flags of its last comparison. */
void T_flags_kept(void) {
    {
      uint32_t a = R(0), b = R(0);
      uint32_t r = (a - b) & 0xffffffffu;
      LF(LF_SUB, 32, a, b, r, 0);
    }
    R(1) = 0;
    REP_STOS32();
    {
      uint32_t n = (0x0u) & 31u;
      uint32_t r = SHL32(R(3), n);
      R(3) = (uint32_t)(r);
    }
    R(5) = (uint32_t)(get_eflags());
    R(4) += 4u; return;
}

/* A wait loop on a byte that only the host changes:
 * l: mov al, [0x3000] ; test al, al ; je l */
void T_wait_for_host(void) {
    int fz = 0; (void)fz;
    POLL();
    goto L_00001800;
L_00001800:
    BL_(0) = (uint8_t)(RD8((uint32_t)(SB(3)+0x3000u)));
    {
      uint32_t a = BL_(0), b = BL_(0);
      uint32_t r = (a & b) & 0xffu;
      LF(LF_LOGIC, 8, 0, 0, r, 0);
      fz = ((uint8_t)r==0);
    }
    if (fz) { WAIT_LOOP(); goto L_00001800; }
    R(4) += 4u; return;
}

/* fld tword [x]; fld tword [y]; fprem (or fprem1); fnstsw ax;
 * fstp tword [r]; fstp st0 -- with the three operands at 0x4000. */
static void remainder_case(int ieee) {
    FPU_FNINIT();
    FPU_FLD(MEM80((uint32_t)(SB(3)+0x4010u)));
    FPU_FLD(MEM80((uint32_t)(SB(3)+0x4000u)));
    if (ieee)
        FPU_FPREM1();
    else
        FPU_FPREM();
    FPU_FNSTSW(REG_ax);
    FPU_FSTP(MEM80((uint32_t)(SB(3)+0x4020u)));
    FPU_FSTP(ST_REG(0));
}
void T_fprem(void) {
    remainder_case(0);
    R(4) += 4u; return;
}
void T_fprem1(void) {
    remainder_case(1);
    R(4) += 4u; return;
}
