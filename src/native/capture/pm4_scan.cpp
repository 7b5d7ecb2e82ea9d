/*
 * Walks the command ring from the position at the previous draw call to the present one, and logs
 * where it disagrees with capture. A draw's packet is written after OnDraw has run, so OnDraw
 * leaves the captured shaders in `expected_` and the next call's scan checks them. On the way,
 * microcode packets update `loaded_` and constant packets of every form end in NoteWrite. The
 * loaded hashes and the leaf constant carry over from scan to scan, because the GPU state they
 * mirror does too.
 */
#include "native/capture/pm4_scan.h"

#include <xxhash.h>

#include <utility>
#include <vector>

#include "base/log.h"
#include "native/capture/collapse_detector.h"

namespace sarn::native::pm4scan {
namespace {

constexpr uint32_t kMaxBytesBetweenDraws = 1 << 20;
constexpr uint32_t kMaxIndirectWords = 0xFFFF;
constexpr uint32_t kDrawsPerReport = 50000;
constexpr uint32_t kMaxLeafLines = 60;
constexpr uint32_t kMaxMismatchLines = 80;
// Four registers, one per component, make up a constant. Counting from kFirstAluRegister selects
// the vertex shader's constants.
constexpr uint32_t kLeafRegister = pm4::kFirstAluRegister + 4 * kLeafConstant;

// Indexed by Source, so the order must match that enum.
constexpr std::array<std::string_view, 5> kSourceNames = {
    "SET_CONSTANT", "LOAD_ALU_CONSTANT", "type0", "SET_CONSTANT2", "SET_SHADER_CONSTANTS"};

size_t WordCount(std::span<const uint8_t> data) { return data.size() / 4; }
uint32_t Word(std::span<const uint8_t> data, size_t index) {
  return LoadBig<uint32_t>(&data[4 * index]);
}

}  // namespace

void Scanner::OnDraw(const GuestDevice& device) {
  memory_ = device.memory().Physical();
  const uint32_t position = device.RingPosition();
  // The first call, a device without a ring, a position that stood still or wrapped back, and a
  // jump of 1 MiB or more all skip the scan and count as a reset. The next scan then starts from
  // the new position.
  if (position_ != 0 && position > position_ && position - position_ < kMaxBytesBetweenDraws) {
    Parse(position_, position - position_, false);
  } else {
    ++stats_.resets;
  }
  position_ = position;
  // Must follow Parse, which still needs the previous draw's shaders; set earlier, the old packet
  // would be checked against the new draw. The vertex shader comes first, as CheckDraw indexes by
  // stage.
  expected_ = {shaders_.Find(shadow_.vertex_shader), shaders_.Find(shadow_.pixel_shader)};
  if (expected_->front().hash == kTreeLeafShaderHash) LogLeafDraw(device);
  if (++stats_.draws == kDrawsPerReport) LogStatistics();
}

void Scanner::Parse(uint32_t address, uint32_t bytes, bool nested) {
  const std::vector<uint8_t> copy = memory_.TryCopy(address, bytes);
  std::span<const uint8_t> ring = copy;
  if (ring.empty()) ++stats_.resets;
  while (WordCount(ring) > 0) {
    const pm4::Header header{Word(ring, 0)};
    // The header takes a word too: with 3 words left, a packet may have at most 2 data words. A
    // packet cut off by the end of the range stops the scan. Past this check, register and
    // operation packets have at least one data word, which their handlers read without asking.
    if (header.DataWords() >= WordCount(ring)) return;
    const Data data = ring.subspan(4, 4 * header.DataWords());
    if (header.Type() == pm4::PacketType::kRegisters) OnRegisterWrite(header, data);
    if (header.Type() == pm4::PacketType::kOperation) OnOperation(header.Operation(), data, nested);
    ring = ring.subspan(4 + data.size());
  }
}

void Scanner::OnRegisterWrite(pm4::Header header, Data data) {
  // One unsigned compare covers both bounds: a register below 0x4000 wraps to a huge number and is
  // rejected as well.
  if (header.FirstRegister() - pm4::kFirstAluRegister >= pm4::kAluRegisters) return;
  NoteWrite(kType0, header.FirstRegister(), header.WritesOneRegister() ? data.first(4) : data);
}

void Scanner::OnOperation(pm4::Opcode opcode, Data data, bool nested) {
  const uint32_t first = Word(data, 0);
  const Data rest = data.subspan(4);
  // Means something only for the two microcode opcodes, whose second word holds the size; the
  // other cases ignore it.
  const uint32_t microcode_bytes = rest.empty() ? 0 : 4 * pm4::MicrocodeWords(Word(rest, 0));
  switch (opcode) {
    case pm4::Opcode::kSetConstant:
      if (const pm4::ConstantTarget target{first}; target.IsAlu()) {
        NoteWrite(kSetConstant, target.AluRegister(), rest);
      }
      return;
    case pm4::Opcode::kLoadAluConstant:
      return OnLoadAluConstant(data);
    case pm4::Opcode::kSetConstant2:
      return NoteWrite(kSetConstant2, pm4::ConstantRegister(first), rest);
    case pm4::Opcode::kSetShaderConstants:
      return NoteWrite(kSetShaderConstants, pm4::ConstantRegister(first), rest);
    case pm4::Opcode::kLoadMicrocode:
      return OnMicrocode(pm4::MicrocodeStage(first),
                         memory_.TryCopy(pm4::Address(first), microcode_bytes));
    case pm4::Opcode::kLoadMicrocodeImmediate:
      // `rest` begins with the size word, so the code must be strictly smaller: 12 bytes of `rest`
      // hold at most 8 bytes of microcode.
      if (microcode_bytes < rest.size()) OnMicrocode(first, rest.subspan(4, microcode_bytes));
      return;
    case pm4::Opcode::kDrawIndexed:
    case pm4::Opcode::kDrawImmediate:
      return CheckDraw();
    case pm4::Opcode::kIndirectBuffer:
      // Follows one level only, so a buffer that refers to itself cannot recurse without end.
      if (!nested) OnIndirectBuffer(data);
      return;
  }
}

void Scanner::OnLoadAluConstant(Data data) {
  if (WordCount(data) < 3) return;
  const uint32_t address = pm4::Address(Word(data, 0));
  const pm4::ConstantTarget target{Word(data, 1)};
  const uint32_t bytes = 4 * pm4::LoadedConstantWords(Word(data, 2));
  const std::vector<uint8_t> values = memory_.TryCopy(address, bytes);
  // A failed copy has a different size than was asked for, and the write is then ignored.
  if (target.IsAlu() && values.size() == bytes) {
    NoteWrite(kLoadAluConstant, target.AluRegister(), values, address);
  }
}

void Scanner::OnMicrocode(uint32_t stage, std::span<const uint8_t> microcode) {
  // The stage field can also hold 2 or 3, which have no slot. Empty microcode, as after a failed
  // copy, leaves the last known hash in place.
  if (stage >= loaded_.size() || microcode.empty()) return;
  // CheckDraw compares this with ShaderInfo::ucode_hash, so both must use the same hash over the
  // same bytes.
  loaded_[stage] = XXH3_64bits(microcode.data(), microcode.size());
}

void Scanner::OnIndirectBuffer(Data data) {
  if (WordCount(data) != 2) return;
  ++stats_.indirect_buffers;
  const uint32_t words = pm4::IndirectBufferWords(Word(data, 1));
  if (words != 0 && words <= kMaxIndirectWords) Parse(pm4::Address(Word(data, 0)), 4 * words, true);
}

void Scanner::NoteWrite(Source source, uint32_t first_register, Data values, uint32_t address) {
  ++stats_.alu_writes[source];
  bool wrote_leaf_constant = false;
  for (uint32_t component = 0; component < leaf_constant_.size(); ++component) {
    // Where this component lies within the written values. For a write of two words that starts
    // two registers after kLeafRegister, components 0 and 1 wrap to huge indices and are skipped,
    // while 2 and 3 read words 0 and 1. Untouched components keep their earlier values.
    const uint32_t index = kLeafRegister + component - first_register;
    if (index >= WordCount(values)) continue;
    leaf_constant_[component] = LoadBig<float>(&values[4 * index]);
    wrote_leaf_constant = true;
  }
  if (!wrote_leaf_constant) return;
  ++stats_.leaf_writes[source];
  leaf_source_ = kSourceNames[source];
  // Stays 0 when the values came in the packet itself; only kLoadAluConstant passes an address.
  leaf_address_ = address;
}

void Scanner::CheckDraw() {
  // Taken out, so that one captured draw is checked against one draw packet; further packets
  // before the next OnDraw find nothing to compare.
  const auto expected = std::exchange(expected_, std::nullopt);
  if (!expected) return;
  ++stats_.checked_draws;
  for (const ShaderStage stage : {ShaderStage::kVertex, ShaderStage::kPixel}) {
    const auto side = static_cast<size_t>(stage);
    const ShaderInfo& captured = (*expected)[side];
    const uint64_t loaded = loaded_[side];
    // A hash of 0 on either side means unknown, for instance before the first microcode load was
    // seen, and is no mismatch.
    if (captured.ucode_hash == 0 || loaded == 0 || captured.ucode_hash == loaded) continue;
    ++stats_.mismatches[side];
    // Tested after counting, so the statistics stay complete once the log lines are used up.
    if (mismatch_lines_ == kMaxMismatchLines) continue;
    ++mismatch_lines_;
    SARN_LOG_INFO(
        "[native-pm4] {} mismatch: captured {:016X} (ucode {:016X}), GPU loads ucode {:016X} = "
        "{:016X}",
        StageName(stage), captured.hash, captured.ucode_hash, loaded,
        shaders_.ContainerForUcode(loaded));
  }
}

void Scanner::LogLeafDraw(const GuestDevice& device) {
  if (leaf_lines_ == kMaxLeafLines) return;
  ++leaf_lines_;
  ConstantBlock scratch;
  // Also completes a pending upload. The result may point into `scratch`, which therefore has to
  // outlive it.
  const uint8_t* constants = shadow_.inline_constants.Resolve(
      ShaderStage::kVertex, device.FloatConstants(ShaderStage::kVertex), ConstantUse::All(),
      scratch);
  const auto captured = [&](uint32_t component) {
    return LoadBig<float>(constants + kLeafConstant * kFloatConstantBytes + 4 * component);
  };
  SARN_LOG_INFO(
      "[native-pm4] leaf draw: captured c232 ({:.3f},{:.3f},{:.3f},{:.3f}), last ring write "
      "({:.3f},{:.3f},{:.3f},{:.3f}) by {} {:08X}",
      captured(0), captured(1), captured(2), captured(3), leaf_constant_[0], leaf_constant_[1],
      leaf_constant_[2], leaf_constant_[3], leaf_source_, leaf_address_);
}

void Scanner::LogStatistics() {
  const auto& alu = stats_.alu_writes;
  const auto& leaf = stats_.leaf_writes;
  SARN_LOG_INFO(
      "[native-pm4] per 50000 draws: ALU writes SET_CONSTANT {} LOAD_ALU_CONSTANT {} type0 {} "
      "SET_CONSTANT2 {} SET_SHADER_CONSTANTS {}, indirect buffers {}, scan resets {}; c232 written "
      "by SET_CONSTANT {} LOAD {} type0 {} other {}; shader check {} draws, vs mismatches {}, ps "
      "{}",
      alu[kSetConstant], alu[kLoadAluConstant], alu[kType0], alu[kSetConstant2],
      alu[kSetShaderConstants], stats_.indirect_buffers, stats_.resets, leaf[kSetConstant],
      leaf[kLoadAluConstant], leaf[kType0], leaf[kSetConstant2] + leaf[kSetShaderConstants],
      stats_.checked_draws, stats_.mismatches[0], stats_.mismatches[1]);
  // Starts the next 50000 draws from zero. The line limits lie outside the statistics and keep
  // counting.
  stats_ = {};
}

}  // namespace sarn::native::pm4scan
