/*
 * Wraps capstone for 32-bit x86 and keeps every decoded instruction for the whole run.
 * Disassembler owns a capstone handle and one reusable instruction buffer. disassemble decodes one
 * instruction into that buffer and copies the result into a DecodedInsn placed in the InsnStore's
 * arena, with the text kept in a second arena. DecodeCache maps addresses to those instructions.
 * decode_at fills it lazily, storing null for bytes that cannot be decoded, so each address is
 * decoded at most once.
 */
#include "recomp_decode.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "recomp.h"
#include "recomp_memory.h"

namespace vxr {

Disassembler::~Disassembler() { close(); }

void Disassembler::close() {
  if (insn_) cs_free(insn_, 1);
  if (handle_) cs_close(&handle_);
  // Zeroing both makes a second close, such as the destructor after an explicit close, do nothing.
  insn_ = nullptr;
  handle_ = 0;
}

Disassembler::Disassembler(Disassembler&& other) noexcept : handle_(other.handle_), insn_(other.insn_) {
  // The moved-from object is left empty so its destructor frees nothing.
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
    // Zeroed so the destructor of `d` does not close a handle that never opened.
    d.handle_ = 0;
    return error(std::string("capstone : ") + cs_strerror(err));
  }
  // Detail mode is required because disassemble reads operands from insn_->detail.
  err = cs_option(d.handle_, CS_OPT_DETAIL, CS_OPT_ON);
  // On this and the next failure `d` is destroyed on return, which closes the open handle.
  if (err != CS_ERR_OK) return error(std::string("capstone : ") + cs_strerror(err));
  d.insn_ = cs_malloc(d.handle_);
  if (!d.insn_) return error(std::string("capstone : ") + cs_strerror(cs_errno(d.handle_)));
  return d;
}

std::string Disassembler::reg_name(unsigned reg) const {
  const char* n = handle_ ? cs_reg_name(handle_, reg) : nullptr;
  return n ? n : "";
}

unsigned plain_id(const DecodedInsn& insn) {
  // A mnemonic with a space, such as a prefixed "rep movsb", reports X86_INS_INVALID, so callers
  // matching plain ids do not take it for the bare instruction.
  return insn.mnemonic.find(' ') == std::string_view::npos ? insn.id : unsigned{X86_INS_INVALID};
}

std::string insn_text(const DecodedInsn& insn) {
  std::string out;
  out.reserve(insn.mnemonic.size() + 1 + insn.op_str.size());
  out += insn.mnemonic;
  out += ' ';
  out += insn.op_str;
  return out;
}

void Arena::Free::operator()(void* p) const noexcept { huge_free(p, size); }

void* Arena::allocate(std::size_t bytes, std::size_t align) {
  // Rounds up to `align`, which must be a power of two: used 10 with align 8 gives 16.
  std::size_t at = (used_ + align - 1) & ~(align - 1);
  // A request that does not fit starts a new block. The rest of the old block stays unused but is
  // kept until the arena is destroyed.
  if (blocks_.empty() || at + bytes > capacity_) {
    // 64 KiB first, so a small run stays small, then doubling up to 2 MiB.
    const std::size_t size =
        blocks_.empty() ? std::size_t{64} << 10 : std::min(kMaxBlock, capacity_ * 2);
    blocks_.emplace_back(static_cast<std::byte*>(huge_allocate(size)), Free{size});
    capacity_ = size;
    at = 0;
  }
  used_ = at + bytes;
  return blocks_.back().get() + at;
}

InsnStore::InsnStore(InsnStore&& other) noexcept
    : insn_memory_(std::move(other.insn_memory_)),
      text_memory_(std::move(other.text_memory_)),
      spilled_(std::move(other.spilled_)) {
  // Clearing the source's list keeps its destructor from destroying the moved instructions a
  // second time.
  other.spilled_.clear();
}

InsnStore& InsnStore::operator=(InsnStore&& other) noexcept {
  if (this != &other) {
    // This store's own spilled instructions are destroyed before the other's arenas replace its
    // memory.
    destroy();
    insn_memory_ = std::move(other.insn_memory_);
    text_memory_ = std::move(other.text_memory_);
    spilled_ = std::move(other.spilled_);
    other.spilled_.clear();
  }
  return *this;
}

InsnStore::~InsnStore() { destroy(); }

void InsnStore::destroy() noexcept {
  // Only an instruction whose operands spilled owns heap memory; the others
  // need no destructor.
  for (DecodedInsn* insn : spilled_) insn->~DecodedInsn();
  spilled_.clear();
}

DecodedInsn& InsnStore::add() {
  static_assert(alignof(DecodedInsn) <= 16);
  // Placement new into the arena. The arena runs no destructors, which is why spilled instructions
  // are registered separately.
  return *new (insn_memory_.allocate(sizeof(DecodedInsn), alignof(DecodedInsn))) DecodedInsn;
}

std::string_view InsnStore::keep(std::string_view text) {
  // An empty text uses no arena space and yields an empty view.
  if (text.empty()) return {};
  char* at = static_cast<char*>(text_memory_.allocate(text.size(), 1));
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

InsnPtr Disassembler::disassemble(std::span<const std::uint8_t> code, std::uint32_t address,
                                  InsnStore& store) const {
  // With no instruction buffer, because open failed or close ran, nothing decodes.
  if (!insn_) return nullptr;
  const std::uint8_t* p = code.data();
  std::size_t size = code.size();
  std::uint64_t addr = address;
  // Decodes only the first instruction of the span. A false result means the bytes do not begin a
  // complete valid instruction.
  if (!cs_disasm_iter(handle_, &p, &size, &addr, insn_)) return nullptr;
  DecodedInsn& out = store.add();
  // Mnemonic and operands side by side in one kept text.
  char text[sizeof insn_->mnemonic + sizeof insn_->op_str];
  const std::size_t m = ::strnlen(insn_->mnemonic, sizeof insn_->mnemonic);
  const std::size_t o = ::strnlen(insn_->op_str, sizeof insn_->op_str);
  std::memcpy(text, insn_->mnemonic, m);
  std::memcpy(text + m, insn_->op_str, o);
  // One arena copy holds both strings, and the two views split it at the mnemonic's length.
  const std::string_view kept = store.keep({text, m + o});
  out.mnemonic = kept.substr(0, m);
  out.op_str = kept.substr(m);
  // Bytes beyond the inline array are not copied, but `size` below keeps the full length.
  out.bytes.n = static_cast<std::uint8_t>(std::min<std::size_t>(insn_->size, out.bytes.data_.size()));
  std::memcpy(out.bytes.data_.data(), insn_->bytes, out.bytes.n);
  out.address = address;
  out.size = insn_->size;
  out.id = static_cast<std::uint16_t>(insn_->id);
  const cs_x86& x = insn_->detail->x86;
  out.operands.resize(x.op_count);
  // Registered as soon as the count exceeds the inline capacity, so destroy will run this
  // instruction's destructor.
  if (x.op_count > OperandList::kInline) store.note_spilled(out);
  for (std::uint8_t i = 0; i < x.op_count; ++i) {
    const cs_x86_op& op = x.operands[i];
    Operand& o = out.operands[i];
    o.size = op.size;
    switch (op.type) {
      case X86_OP_REG:
        o.kind = OperandKind::Register;
        o.reg = static_cast<std::uint16_t>(op.reg);
        break;
      case X86_OP_IMM:
        o.kind = OperandKind::Immediate;
        o.imm = op.imm;
        break;
      case X86_OP_MEM:
        o.kind = OperandKind::Memory;
        o.segment = static_cast<std::uint16_t>(op.mem.segment);
        o.base = static_cast<std::uint16_t>(op.mem.base);
        o.index = static_cast<std::uint16_t>(op.mem.index);
        o.scale = static_cast<std::int8_t>(op.mem.scale);
        o.disp = static_cast<std::int32_t>(op.mem.disp);
        break;
      default:
        // Any other capstone operand type is kept as Invalid, with its size.
        o.kind = OperandKind::Invalid;
        break;
    }
  }
  return &out;
}

std::pair<std::size_t, bool> DecodeCache::find_or_add(std::uint32_t address) {
  std::int32_t& slot =
      index_.covers(address) ? index_.cell(address) : outside_.try_emplace(address, kNone).first->second;
  if (slot != kNone) return {static_cast<std::size_t>(slot), false};
  slot = static_cast<std::int32_t>(entries_.size());
  // The entry starts null. decode_at stores the result later, and a null left there marks the
  // address as not decodable.
  entries_.emplace_back(address, nullptr);
  return {entries_.size() - 1, true};
}

DecodeCache::const_iterator DecodeCache::find(std::uint32_t address) const {
  std::int32_t position = kNone;
  if (index_.covers(address)) {
    position = index_.get(address);
  } else if (const auto it = outside_.find(address); it != outside_.end()) {
    position = it->second;
  }
  return position == kNone ? end() : begin() + position;
}

InsnPtr DecodeCache::at(std::uint32_t address) const {
  const auto it = find(address);
  if (it == end()) throw std::out_of_range("DecodeCache::at");
  return it->second;
}

InsnPtr decode_at(const Recompiler& rc, std::uint32_t address) {
  const auto [position, inserted] = rc.decode_cache.find_or_add(address);
  // A cached null is returned as well, so a failing address is tried only once.
  if (!inserted) return rc.decode_cache.value_at(position);
  // Addresses outside the code keep their null entry and are answered from the cache next time.
  if (!rc.in_code(address)) return nullptr;
  // Only bytes the file holds are code: the zero fill past them (or in a
  // page the file lacks) would decode as "add [eax], al" without end, and
  // an instruction cut by it cannot be decoded.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(16, file_bytes_at(rc.image, address)));
  if (n == 0) return nullptr;
  std::array<std::uint8_t, 16> window;
  const std::span<std::uint8_t> bytes(window.data(), n);
  if (!read_linear_into(rc.image, address, bytes)) return nullptr;
  const InsnPtr insn = rc.disassembler.disassemble(bytes, address, rc.insn_store);
  rc.decode_cache.value_at(position) = insn;
  return insn;
}

}  // namespace vxr
