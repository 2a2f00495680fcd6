#include "recomp_decode.h"

#include <array>

#include "recomp.h"

namespace vxr {

Disassembler::~Disassembler() { close(); }

void Disassembler::close() {
  if (insn_) cs_free(insn_, 1);
  if (handle_) cs_close(&handle_);
  insn_ = nullptr;
  handle_ = 0;
}

Disassembler::Disassembler(Disassembler&& other) noexcept : handle_(other.handle_), insn_(other.insn_) {
  other.handle_ = 0;
  other.insn_ = nullptr;
}

Disassembler& Disassembler::operator=(Disassembler&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    insn_ = other.insn_;
    other.handle_ = 0;
    other.insn_ = nullptr;
  }
  return *this;
}

Result<Disassembler> Disassembler::open() {
  Disassembler d;
  cs_err err = cs_open(CS_ARCH_X86, static_cast<cs_mode>(CS_MODE_32 | CS_MODE_LITTLE_ENDIAN), &d.handle_);
  if (err != CS_ERR_OK) {
    d.handle_ = 0;
    return error(std::string("capstone : ") + cs_strerror(err));
  }
  err = cs_option(d.handle_, CS_OPT_DETAIL, CS_OPT_ON);
  if (err != CS_ERR_OK) return error(std::string("capstone : ") + cs_strerror(err));
  d.insn_ = cs_malloc(d.handle_);
  if (!d.insn_) return error(std::string("capstone : ") + cs_strerror(cs_errno(d.handle_)));
  return d;
}

std::string Disassembler::reg_name(unsigned reg) const {
  const char* n = handle_ ? cs_reg_name(handle_, reg) : nullptr;
  return n ? n : "";
}

InsnPtr Disassembler::disassemble(std::span<const std::uint8_t> code, std::uint32_t address) const {
  if (!insn_) return nullptr;
  const std::uint8_t* p = code.data();
  std::size_t size = code.size();
  std::uint64_t addr = address;
  if (!cs_disasm_iter(handle_, &p, &size, &addr, insn_)) return nullptr;
  auto out = std::make_shared<DecodedInsn>();
  out->mnemonic = insn_->mnemonic;
  out->op_str = insn_->op_str;
  out->bytes.assign(insn_->bytes, insn_->bytes + insn_->size);
  out->address = address;
  out->size = insn_->size;
  const cs_x86& x = insn_->detail->x86;
  out->operands.reserve(x.op_count);
  for (std::uint8_t i = 0; i < x.op_count; ++i) {
    const cs_x86_op& op = x.operands[i];
    Operand o;
    o.size = op.size;
    switch (op.type) {
      case X86_OP_REG:
        o.kind = OperandKind::Register;
        o.reg = op.reg;
        break;
      case X86_OP_IMM:
        o.kind = OperandKind::Immediate;
        o.imm = op.imm;
        break;
      case X86_OP_MEM:
        o.kind = OperandKind::Memory;
        o.segment = op.mem.segment;
        o.base = op.mem.base;
        o.index = op.mem.index;
        o.scale = op.mem.scale;
        o.disp = op.mem.disp;
        break;
      default:
        o.kind = OperandKind::Invalid;
        break;
    }
    out->operands.push_back(o);
  }
  return out;
}

InsnPtr decode_at(Recompiler& rc, std::uint32_t address) {
  auto [it, inserted] = rc.decode_cache.try_emplace(address, nullptr);
  if (!inserted) return it->second;
  if (!rc.in_code(address)) return nullptr;
  std::array<std::uint8_t, 16> window;
  if (!read_linear_into(rc.image, address, window)) return nullptr;
  it->second = rc.disassembler.disassemble(window, address);
  return it->second;
}

}  // namespace vxr
