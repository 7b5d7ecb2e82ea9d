// The packets of the GPU's command ring, as far as capture reads them.
#pragma once

#include <cstdint>

#include "support/bytes.h"

namespace sarn::native::pm4 {

enum class PacketType : uint32_t { kRegisters = 0, kRegisterPair = 1, kFiller = 2, kOperation = 3 };

enum class Opcode : uint32_t {
  kDrawIndexed = 0x22,
  kLoadMicrocode = 0x27,
  kLoadMicrocodeImmediate = 0x2B,
  kSetConstant = 0x2D,
  kLoadAluConstant = 0x2F,
  kDrawImmediate = 0x36,
  kIndirectBuffer = 0x3F,
  kSetConstant2 = 0x55,
  kSetShaderConstants = 0x56,
};

inline constexpr uint32_t kFirstAluRegister = 0x4000;
inline constexpr uint32_t kAluRegisters = 0x800;
inline constexpr uint32_t kFirstPixelAluRegister = 0x4400;

struct Header {
  uint32_t word;
  PacketType Type() const { return static_cast<PacketType>(Bits<30, 2>(word)); }
  // The count field holds one less than the number of words, so a register or operation packet has
  // at least one. The header itself is not counted.
  uint32_t DataWords() const {
    if (Type() == PacketType::kFiller) return 0;
    return Type() == PacketType::kRegisterPair ? 2 : Bits<16, 14>(word) + 1;
  }
  uint32_t FirstRegister() const { return Bits<0, 15>(word); }
  // When set, the data words all go to FirstRegister() instead of to successive registers.
  bool WritesOneRegister() const { return Bit<15>(word); }
  Opcode Operation() const { return static_cast<Opcode>(Bits<8, 7>(word)); }
};

// Says where kSetConstant and kLoadAluConstant write.
struct ConstantTarget {
  uint32_t word;
  bool IsAlu() const { return Bits<16, 8>(word) == 0; }
  // The 11-bit index covers 0x4000 to 0x47FF; index 0x400 gives 0x4400, the first pixel register.
  uint32_t AluRegister() const { return kFirstAluRegister + Bits<0, 11>(word); }
};

// An operation packet with opcode 0x3F and a count field of 1, hence two data words: address and
// length.
inline constexpr uint32_t kIndirectBufferHeader = 0xC0013F00;

inline uint32_t IndirectBufferWords(uint32_t word) { return Bits<0, 20>(word); }
inline uint32_t LoadedConstantWords(uint32_t word) { return Bits<0, 12>(word); }
inline uint32_t ConstantRegister(uint32_t word) { return Bits<0, 16>(word); }
inline uint32_t MicrocodeStage(uint32_t word) { return Bits<0, 2>(word); }
inline uint32_t MicrocodeWords(uint32_t word) { return Bits<0, 16>(word); }
// Keeps a word-aligned physical address: 0xA0001003 becomes 0x00001000. The two low bits can carry
// other data, such as the stage that MicrocodeStage reads from the same word.
inline uint32_t Address(uint32_t word) { return word & 0x1FFFFFFC; }

}  // namespace sarn::native::pm4
