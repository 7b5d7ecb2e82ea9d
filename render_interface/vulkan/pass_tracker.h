#pragma once

#include <array>
#include <span>

#include "render_interface/vulkan/framebuffer.h"

namespace rhi {

// Opens and closes the render passes of one command buffer: as late and as early as the commands
// allow, with whole-framebuffer clears folded into the load operations of the next pass.
class PassTracker {
 public:
  // Forgets everything, for a new recording into `commands`.
  void Restart(VkCommandBuffer commands);
  // Null: draws and clears have nowhere to go.
  void SetFramebuffer(const VulkanFramebuffer* framebuffer);

  // Before a draw, which may read the colour attachments as inputs. False when there is no
  // framebuffer.
  bool Open(bool reads_inputs = false) {
    if (!open_ && !Begin()) return false;
    if (reads_inputs || inputs_read_) [[unlikely]]
      OrderInputReads(reads_inputs);
    return true;
  }
  // Before a command that must be outside a pass. Performs the clears that are pending.
  void Close();

  void ClearColor(uint32_t attachment, RenderColor color, std::span<const RenderRect> rects);
  // `mask` is of kClearDepth and kClearStencil.
  void ClearDepthStencil(uint32_t mask, VkClearDepthStencilValue value,
                         std::span<const RenderRect> rects);

 private:
  bool Begin();
  void OrderInputReads(bool reads_inputs);
  bool ShouldFold(std::span<const RenderRect> rects) const;
  void RecordClears(uint32_t mask, const VkClearValue& value, std::span<const RenderRect> rects);
  void RecordPendingClears(uint32_t mask);

  VkCommandBuffer commands_ = VK_NULL_HANDLE;
  const VulkanFramebuffer* framebuffer_ = nullptr;
  bool open_ = false;
  bool inputs_read_ = false;  // By the latest draw of the open pass.
  uint32_t pending_clears_ = 0;
  // By attachment number, so depth follows the framebuffer's last colour attachment.
  std::array<VkClearValue, kMaxRenderTargets + 1> pending_values_ = {};
};

}  // namespace rhi
