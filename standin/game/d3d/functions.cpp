// The game's own implementations behind the host's Direct3D hooks.
#include "standin/game/d3d/functions.h"

#include "standin/game/d3d/direct3d.h"
#include "standin/game/d3d/objects.h"
#include "standin/game/d3d/ring.h"

namespace game {
namespace {

// Carries out the guest's Direct3D calls on a device object in guest memory: state is stored in
// its words, while shader loads, draws, clears, resolves and swaps become packets in its command
// ring. Arguments arrive in guest registers from r3 up, and results go back through Return().
// Float constants are first copied into the device and marked dirty in groups of four; the next
// draw or inline constant packet flushes the marked groups ahead of itself. Queries and waits are
// settled by polling fence values through the ring.
constexpr uint32_t kFirstConstantRegister = 0x4000;
constexpr uint32_t kRegistersPerStage = 4 * kConstantsPerStage;
constexpr uint32_t kConstantsPerDirtyBit = 4;
constexpr uint64_t kFirstDirtyBit = uint64_t{1} << 63;
constexpr uint32_t kFencePollMicroseconds = 50;

constexpr uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The device that r3 names on entry.
class Device {
 public:
  explicit Device(Guest guest) : guest_(guest), address_(guest.ctx().r3.u32) {}

  Ring ring() const { return Ring(guest_, address_); }
  uint32_t Get(uint32_t word) const { return guest_.Load(address_ + word); }
  void Set(uint32_t word, uint32_t value) const { guest_.Store(address_ + word, value); }

  // Unbinding with 0 still updates the device word but sends no packet, as there is no microcode
  // to load. Otherwise the packet's first word carries the stage in the low bit of the microcode's
  // address, and the size goes in words, not bytes.
  void SetShader(uint32_t word, ConstantBank stage, uint32_t shader) const {
    Set(word, shader);
    if (shader == 0) return;
    ring().Packet(
        Opcode::kLoadMicrocode,
        Physical(guest_.Load(shader + shader_word::kMicrocode)) | static_cast<uint32_t>(stage),
        guest_.Load(shader + shader_word::kMicrocodeBytes) / 4);
  }

  void SetConstants(ConstantBank stage, uint32_t first, uint32_t values, uint32_t count) const {
    if (first >= kConstantsPerStage) return;
    // Cannot wrap, because `first` is below 256 here. With first = 250 and count = 10, only 6
    // constants are copied, so the vertex bank never spills into the pixel bank behind it.
    count = Min(count, kConstantsPerStage - first);
    const auto bank = static_cast<uint32_t>(stage);
    guest_.Copy(Constant(bank, first), values, count * kConstantBytes);
    uint64_t dirty = Dirty(bank);
    for (uint32_t i = first; i < first + count; ++i) {
      // The division binds before the shift. Constants 6 to 8 fall in groups 1, 1 and 2, giving
      // the mask 0x6000000000000000.
      dirty |= kFirstDirtyBit >> i / kConstantsPerDirtyBit;
    }
    SetDirty(bank, dirty);
  }

  // Returns where the values go.
  uint32_t BeginConstantPacket(uint32_t bank, uint32_t first, uint32_t count) const {
    // One word for the destination and four for each constant. The destination counts registers
    // across both banks: bank 1, constant 8 gives 1024 + 32 = 1056.
    const uint32_t at = ring().BeginPacket(Opcode::kSetConstant, 1 + 4 * count);
    guest_.Store(at, bank * kRegistersPerStage + 4 * first);
    return at + 4;
  }

  // Walks the mask from its top bit, so `first` stays in step with the group being tested, and
  // stops once no set bits remain. A whole group of four is sent even if only one of its constants
  // changed.
  void WriteConstants(uint32_t bank, uint64_t mask) const {
    for (uint32_t first = 0; mask != 0; mask <<= 1, first += kConstantsPerDirtyBit) {
      if (!(mask & kFirstDirtyBit)) continue;
      guest_.Copy(BeginConstantPacket(bank, first, kConstantsPerDirtyBit), Constant(bank, first),
                  kConstantsPerDirtyBit * kConstantBytes);
    }
  }

  void FlushDirtyConstants() const {
    for (uint32_t bank = 0; bank < 2; ++bank) {
      const uint64_t dirty = Dirty(bank);
      if (dirty == 0) continue;
      // The mask is cleared in the device but handed on as an argument, so the callee depends on
      // its own registers and not on the dirty words.
      SetDirty(bank, 0);
      // Goes through the guest function rather than straight to WriteConstants(), so that a host
      // override sees the flush. The bank travels as its first register, 0x4000 or 0x4400.
      guest_.Call(sub_83818698, address_, dirty,
                  kFirstConstantRegister + bank * kRegistersPerStage);
    }
  }

  void Draw(uint32_t primitive, uint32_t count) const {
    // Constants must precede the draw packet in the ring, or the draw would run with the older
    // values.
    FlushDirtyConstants();
    // The count sits in the upper half of the word: 36 vertices of primitive 4 give 0x00240004.
    ring().Packet(Opcode::kDraw, 0u, primitive | count << 16);
  }

  // The host copies user-pointer data long before the scratch memory comes round again.
  uint32_t TakeUserData(uint64_t bytes) const {
    uint32_t used = Get(device_word::kUserDataUsed);
    if (bytes > kUserDataBytes - used) used = 0;
    if (bytes <= kUserDataBytes) {
      Set(device_word::kUserDataUsed, (used + static_cast<uint32_t>(bytes) + 3) / 4 * 4);
    }
    return Get(device_word::kUserData) + used;
  }

 private:
  uint32_t Constant(uint32_t bank, uint32_t index) const {
    return address_ + device_word::kFloatConstants +
           (bank * kConstantsPerStage + index) * kConstantBytes;
  }
  uint64_t Dirty(uint32_t bank) const {
    const uint32_t word = device_word::kDirtyConstants + 8 * bank;
    // The high word comes first in memory, so bit 63, the group of constants 0 to 3, is the top
    // bit of the first word.
    return uint64_t{Get(word)} << 32 | Get(word + 4);
  }
  void SetDirty(uint32_t bank, uint64_t mask) const {
    const uint32_t word = device_word::kDirtyConstants + 8 * bank;
    Set(word, static_cast<uint32_t>(mask >> 32));
    Set(word + 4, static_cast<uint32_t>(mask));
  }

  Guest guest_;
  uint32_t address_;
};

// The object owns a copy of the microcode where the GPU can read it, unless the container's sizes
// make no sense.
void CreateShader(Guest guest) {
  namespace container_word = guest_shader::layout;
  constexpr uint32_t kLargestPart = 0x10000;
  const uint32_t container = guest.ctx().r3.u32;
  const uint32_t shader = NewObject(guest);
  const uint32_t first_part =
      container ? guest.Load(container + container_word::kFirstPartSize) : 0;
  if (first_part == container_word::kSecondPart) {
    const uint32_t bytes = guest.Load(container + container_word::kDescriptor + 4);
    const uint32_t second_part = guest.Load(container + container_word::kSecondPartSize);
    // `bytes` bounds both the allocation and the copy; it must fit in the second part, which may
    // be at most 64 KiB. If a check fails, the object is still returned, but no microcode is
    // attached here.
    if (bytes != 0 && bytes <= second_part && second_part <= kLargestPart) {
      const uint32_t microcode = guest.AllocatePhysical(bytes);
      guest.Copy(microcode, container + first_part, bytes);
      guest.Store(shader + shader_word::kMicrocode, microcode);
      guest.Store(shader + shader_word::kMicrocodeBytes, bytes);
    }
  }
  guest.Return(shader);
}

// Query calls pass the query in r3 instead of a device, so the ring is found through the device
// stored in the query.
Ring RingOfQuery(Guest guest, uint32_t query) {
  return Ring(guest, guest.Load(query + query_word::kDevice));
}

}  // namespace

GAME_FUNCTION(83818300) {  // SetRenderState
  const uint32_t word = ShadowOffset(static_cast<Register>(guest.ctx().r4.u32));
  // Offset 0 means the register has no shadow, and the write is dropped; it would otherwise land
  // on the dirty mask. Register 0x2200 comes after runs of 64, 19, 21 and 5 words, so its offset
  // is 0x2780 + 4 * 109 = 0x2934.
  if (word != 0) Device(guest).Set(word, guest.ctx().r5.u32);
}

GAME_FUNCTION(83812398) {  // SetVertexShader
  Device(guest).SetShader(device_word::kVertexShader, ConstantBank::kVertex, guest.ctx().r4.u32);
}

GAME_FUNCTION(83812190) {  // SetPixelShader
  Device(guest).SetShader(device_word::kPixelShader, ConstantBank::kPixel, guest.ctx().r4.u32);
}

GAME_FUNCTION(83806D50) {  // SetStreamSource
  constexpr uint32_t kStreams = 16;
  const PPCContext& ctx = guest.ctx();
  // Streams 0 to 15 have a word each; a higher number is ignored, as it would write past them into
  // other device words. Only the buffer is kept, not its offset or stride.
  if (ctx.r4.u32 < kStreams) Device(guest).Set(device_word::kStreams + 4 * ctx.r4.u32, ctx.r5.u32);
}

GAME_FUNCTION(83806E70) {  // SetIndices
  Device(guest).Set(device_word::kIndexBuffer, guest.ctx().r4.u32);
}

GAME_FUNCTION(83811EF0) {  // SetVertexConstants
  const PPCContext& ctx = guest.ctx();
  Device(guest).SetConstants(ConstantBank::kVertex, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

GAME_FUNCTION(83811FC8) {  // SetPixelConstants
  const PPCContext& ctx = guest.ctx();
  Device(guest).SetConstants(ConstantBank::kPixel, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

GAME_FUNCTION(83813580) {  // BeginInlineConstants
  const Device device(guest);
  // Read before the flush, which makes a guest call with its own arguments in these registers.
  const uint32_t bank = guest.ctx().r4.u32, first = guest.ctx().r5.u32;
  const uint32_t count = Min(guest.ctx().r6.u32, kConstantsPerStage);
  // Flushed later, the device's older values would overwrite these.
  device.FlushDirtyConstants();
  guest.Return(device.BeginConstantPacket(bank, first, count));
}

GAME_FUNCTION(83818698) {  // FlushConstants
  const PPCContext& ctx = guest.ctx();
  // Register 0x4000 selects the vertex bank; any other value selects the pixel bank.
  Device(guest).WriteConstants(ctx.r5.u32 != kFirstConstantRegister, ctx.r4.u64);
}

GAME_FUNCTION(83810C18) {  // Draw
  Device(guest).Draw(guest.ctx().r4.u32, guest.ctx().r6.u32);
}

GAME_FUNCTION(83811030) {  // DrawIndexed
  const Device device(guest);
  // The draw packet has no field for the base vertex, so it is left in the shadowed register.
  device.Set(ShadowOffset(Register::kIndexOffset), guest.ctx().r5.u32);
  device.Draw(guest.ctx().r4.u32, guest.ctx().r7.u32);
}

GAME_FUNCTION(83810218) {  // BeginVertices
  const Device device(guest);
  const PPCContext& ctx = guest.ctx();
  // Reserved before the draw is queued; the caller fills the returned memory afterwards, since the
  // packet holds only the primitive and the count.
  const uint32_t vertices = device.TakeUserData(uint64_t{ctx.r5.u32} * ctx.r6.u32);
  device.Draw(ctx.r4.u32, ctx.r5.u32);
  guest.Return(vertices);
}

GAME_FUNCTION(83810208) {  // EndVertices
  Device(guest).ring().Packet(Opcode::kNop, 0u);
}

GAME_FUNCTION(838106D8) {  // BeginIndexedVertices
  const Device device(guest);
  const PPCContext& ctx = guest.ctx();
  const uint32_t index_bytes = ctx.r8.u32 == static_cast<uint32_t>(IndexFormat::k32) ? 4 : 2;
  // Vertices are reserved first, then indices. Four vertices of 20 bytes and six 16-bit indices
  // take 80 and 12 bytes, so the indices follow directly unless the scratch memory starts over
  // between the two. The caller finds both addresses in these device words, not in the return
  // value.
  device.Set(device_word::kUserVertices, device.TakeUserData(uint64_t{ctx.r6.u32} * ctx.r9.u32));
  device.Set(device_word::kUserIndices, device.TakeUserData(uint64_t{ctx.r7.u32} * index_bytes));
  device.Draw(ctx.r4.u32, ctx.r7.u32);
  guest.Return(0);
}

// The emulated GPU draws nothing, so a clear and a resolve only take up room in the ring.
GAME_FUNCTION(8380BCD8) {  // Clear
  Device(guest).ring().Packet(Opcode::kNop, guest.ctx().r6.u32, guest.ctx().r7.u32);
}

GAME_FUNCTION(838045E0) {  // Resolve
  Device(guest).ring().Packet(Opcode::kNop, guest.ctx().r4.u32, guest.ctx().r6.u32);
}

GAME_FUNCTION(838146B8) {  // Swap
  const Ring ring = Device(guest).ring();
  const uint32_t texture = guest.ctx().r4.u32;
  const uint32_t base_word = texture ? guest.Load(texture + texture_word::kFetchConstant + 4) : 0;
  // The low bits of this fetch constant word are not part of the address, so it is rounded down to
  // a page.
  ring.Packet(Opcode::kSwap, Physical(base_word - base_word % quor::guest::kPageSize));
  ring.InsertFence();
}

GAME_FUNCTION(83815FB0) {  // IssueQuery
  const uint32_t query = guest.ctx().r3.u32;
  if (query == 0) return;
  const Ring ring = RingOfQuery(guest, query);
  ring.Packet(Opcode::kNop, query, guest.ctx().r4.u32);
  // The query counts as finished once the next fence is reached, so it stays pending until
  // something inserts that fence. Issuing it again replaces the value.
  guest.Store(query + query_word::kFence, ring.next_fence());
}

GAME_FUNCTION(832BA500) {  // GetQueryData
  const uint32_t query = guest.ctx().r3.u32, result = guest.ctx().r4.u32;
  // The null test comes first so that no device is looked up through a null query, which is simply
  // never ready. A null result pointer still gets the readiness answer.
  const bool ready =
      query != 0 && RingOfQuery(guest, query).PollFence(guest.Load(query + query_word::kFence));
  if (ready && result != 0) guest.Store(result, kEmulatedQuerySamples);
  guest.Return(ready);
}

GAME_FUNCTION(838087C8) {  // RunCommandBuffer
  const uint32_t buffer = guest.ctx().r4.u32;
  if (guest.ctx().r3.u32 == 0 || buffer == 0) return;
  // The ring receives only the buffer's address and its length in words, so the recorded commands
  // must stay intact until they have been consumed.
  Device(guest).ring().Packet(Opcode::kIndirectBuffer,
                              Physical(guest.Load(buffer + buffer_word::kAddress)),
                              guest.Load(buffer + buffer_word::kRecordedBytes) / 4);
}

// Both stages share one routine, because the object does not record its stage; that is supplied
// when the shader is bound.
GAME_FUNCTION(83813218) { CreateShader(guest); }

GAME_FUNCTION(83813030) { CreateShader(guest); }

GAME_FUNCTION(8380CEF8) {  // WaitForFence
  const uint32_t fence = guest.ctx().r4.u32;
  if (guest.ctx().r3.u32 == 0 || fence == 0) return;
  const Ring ring = Device(guest).ring();
  // A false return from Sleep() also ends the wait, so returning from here does not prove that the
  // fence was reached.
  while (!ring.PollFence(fence) && guest.Sleep(kFencePollMicroseconds)) {
  }
}

}  // namespace game
