#pragma once

#include <optional>

#include "native/backend/targets/resolve_copier.h"
#include "native/backend/targets/tile_aliases.h"
#include "native/backend/targets/write_backs.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// Executes the game's resolves: copies from a render target into the resolved texture of a guest
// address, then the write-back and the clear that go with it. Render thread only.
class Resolver {
 public:
  // Without `write_backs`, guest memory is left to the emulated GPU.
  Resolver(RenderTargetCache& targets, RenderPasses& passes, TileAliases& tile_aliases,
           ResolvedTextures& resolved, ResolveCopier& copier, WriteBacks* write_backs);

  // Does nothing for a resolve without an address or a region, into a level or face that the
  // destination lacks, or from multisampled depth. Afterwards a fetch constant may stand for
  // another texture than before.
  void Resolve(Frame& frame, const FramePacket& packet, const ResolveCommand& command);

 private:
  std::optional<ResolvePlan> Prepare(Frame& frame, xenos_regs::RegisterImage regs,
                                     const ResolveCommand& command);
  RenderTarget* Source(Frame& frame, xenos_regs::RegisterImage regs, ResolveFlags flags,
                       uint32_t rows);
  uint32_t CopyMode(xenos_regs::RegisterImage regs, ResolveFlags flags,
                    const RenderTarget& source) const;
  void ClearAfter(Frame& frame, const ResolvePlan& plan,
                  const std::optional<InPassResolves::Outcome>& in_pass);

  RenderTargetCache& targets_;
  RenderPasses& passes_;
  TileAliases& tile_aliases_;
  ResolvedTextures& resolved_;
  ResolveCopier& copier_;
  WriteBacks* write_backs_;
  const bool truncate_float24_;
};

}  // namespace sarn::native
