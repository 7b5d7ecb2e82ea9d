/*
 * Records the render passes and clears of one command buffer. Draws and clears inside a pass go
 * through Open, which calls Begin when no pass is running, while a clear that can be folded just
 * sets bits in pending_clears_ and a value in pending_values_. Begin takes those bits and turns
 * them into load operations, or into clear commands when the framebuffer gives no pass for them.
 * Close runs Begin if bits are left, so a clear with no draw after it still happens.
 */
#include "render_interface/vulkan/pass_tracker.h"

#include <algorithm>
#include <bit>

#include "render_interface/switches.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

constexpr uint32_t kClearDepthStencil = kClearDepth | kClearStencil;

RenderRect Whole(VkExtent2D extent) {
  return {0, 0, static_cast<int32_t>(extent.width), static_cast<int32_t>(extent.height)};
}

RenderRect Intersect(const RenderRect& a, const RenderRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// `mask` names one colour attachment, or depth and stencil.
VkClearAttachment ClearAttachment(uint32_t mask, const VkClearValue& value) {
  VkClearAttachment attachment = {.clearValue = value};
  if (mask & kClearDepth) attachment.aspectMask |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (mask & kClearStencil) attachment.aspectMask |= VK_IMAGE_ASPECT_STENCIL_BIT;
  // Neither depth nor stencil is named, so the single set bit is the colour attachment's number:
  // mask 0b100 has two trailing zeros and gives colorAttachment 2.
  if (attachment.aspectMask == 0) {
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = std::countr_zero(mask);
  }
  return attachment;
}

}  // namespace

void PassTracker::Restart(VkCommandBuffer commands) {
  *this = {};
  commands_ = commands;
}

void PassTracker::SetFramebuffer(const VulkanFramebuffer* framebuffer) {
  // Must come before the switch: the pending clears belong to the old framebuffer, and Begin reads
  // framebuffer_ to perform them.
  Close();
  framebuffer_ = framebuffer;
}

bool PassTracker::Begin() {
  if (framebuffer_ == nullptr) return false;
  // Taking the bits out here keeps the next pass from repeating these clears.
  const uint32_t clears = std::exchange(pending_clears_, 0);
  const VkRenderPass clear_pass = clears != 0 ? framebuffer_->clearPass(clears) : VK_NULL_HANDLE;
  VkRenderPassBeginInfo info = {.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
                                .renderPass = framebuffer_->pass(),
                                .framebuffer = framebuffer_->vk(),
                                .renderArea = {{0, 0}, framebuffer_->extent()}};
  if (clear_pass != VK_NULL_HANDLE) {
    const RenderPassShape& shape = framebuffer_->shape();
    info.renderPass = clear_pass;
    // Vulkan indexes clear values by attachment number, so the count reaches past the colours to
    // depth, even when just one of them is cleared; the other values are ignored.
    info.clearValueCount = shape.color_count + shape.has_depth();
    info.pClearValues = pending_values_.data();
    // Depth and stencil share an attachment, so the stencil bit is left out: colour 0, depth and
    // stencil together count as 2.
    g_statLoadClears.fetch_add(std::popcount(clears & ~kClearStencil), std::memory_order_relaxed);
  }
  vkCmdBeginRenderPass(commands_, &info, VK_SUBPASS_CONTENTS_INLINE);
  open_ = true;
  inputs_read_ = false;
  g_statRenderPasses.fetch_add(1, std::memory_order_relaxed);
  // Without a clearing pass the plain one has loaded the old contents, and the clears are recorded
  // as its first commands.
  if (clears != 0 && clear_pass == VK_NULL_HANDLE) RecordPendingClears(clears);
  return true;
}

// Only blending is ordered between the draws of a pass. A draw that reads its target needs a
// barrier on both sides; one by region keeps a tiled GPU in its tile.
void PassTracker::OrderInputReads(bool reads_inputs) {
  if (!framebuffer_->shape().color_input_attachments) return;
  // Remembered so that the draw after a reading one gets its barrier too. If draw A reads and B
  // and C do not, there is a barrier before A and before B, but none before C.
  inputs_read_ = reads_inputs;
  constexpr VkMemoryBarrier kBarrier = {.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER,
                                        .srcAccessMask = kFeedbackAccess,
                                        .dstAccessMask = kFeedbackAccess};
  vkCmdPipelineBarrier(commands_, kFeedbackStages, kFeedbackStages, VK_DEPENDENCY_BY_REGION_BIT, 1,
                       &kBarrier, 0, nullptr, 0, nullptr);
  g_statBarriers.fetch_add(1, std::memory_order_relaxed);
}

void PassTracker::Close() {
  // Clears are left pending only while no pass is open, so this never begins a pass inside
  // another.
  if (pending_clears_ != 0) Begin();
  if (std::exchange(open_, false)) vkCmdEndRenderPass(commands_);
}

void PassTracker::ClearColor(uint32_t attachment, RenderColor color,
                             std::span<const RenderRect> rects) {
  if (framebuffer_ == nullptr || attachment >= framebuffer_->shape().color_count) return;
  const VkClearValue value = {.color = {.float32 = {color.r, color.g, color.b, color.a}}};
  if (ShouldFold(rects)) {
    // A second folded clear of the same attachment replaces the value and sets the same bit, so
    // the later colour wins.
    pending_values_[attachment] = value;
    pending_clears_ |= 1u << attachment;
  } else if (Open()) {
    RecordClears(1u << attachment, value, rects);
  }
}

void PassTracker::ClearDepthStencil(uint32_t mask, VkClearDepthStencilValue value,
                                    std::span<const RenderRect> rects) {
  if (framebuffer_ == nullptr) return;
  const RenderPassShape& shape = framebuffer_->shape();
  if (!shape.has_stencil()) mask &= ~kClearStencil;
  if (mask == 0 || !shape.has_depth()) return;
  if (!shape.depth_read_only && ShouldFold(rects)) {
    VkClearDepthStencilValue& pending = pending_values_[shape.color_count].depthStencil;
    // The halves are written separately so that a depth clear followed by a stencil clear keeps
    // both values in the one slot.
    if (mask & kClearDepth) pending.depth = value.depth;
    if (mask & kClearStencil) pending.stencil = value.stencil;
    pending_clears_ |= mask;
  } else if (Open()) {
    RecordClears(mask, {.depthStencil = value}, rects);
  }
}

// Counts the reason when it should not.
bool PassTracker::ShouldFold(std::span<const RenderRect> rects) const {
  if (!g_clearLoadOps) return false;
  const RenderRect whole = Whole(framebuffer_->extent());
  // A rectangle may reach past the edges: on 1280x720, (-8, -8, 1300, 800) is cut to (0, 0, 1280,
  // 720) and counts as whole. Several rectangles that together cover the target do not.
  const bool covers = rects.empty() || (rects.size() == 1 && Intersect(rects[0], whole) == whole);
  if (covers && !open_) return true;
  (open_ ? g_statClearsInPass : g_statClearsPartial).fetch_add(1, std::memory_order_relaxed);
  return false;
}

void PassTracker::RecordClears(uint32_t mask, const VkClearValue& value,
                               std::span<const RenderRect> rects) {
  const RenderRect whole = Whole(framebuffer_->extent());
  auto& areas = Scratch<VkClearRect>();
  for (const RenderRect& rect : rects.empty() ? std::span(&whole, 1) : rects) {
    const VkRect2D area = toVk(Intersect(rect, whole));
    // Vulkan forbids clear rectangles of zero width or height, and rectangles may end up so after
    // being cut to the framebuffer.
    if (area.extent.width > 0 && area.extent.height > 0) areas.push_back({area, 0, 1});
  }
  if (areas.empty()) return;
  const VkClearAttachment attachment = ClearAttachment(mask, value);
  vkCmdClearAttachments(commands_, 1, &attachment, CountOf(areas), areas.data());
}

void PassTracker::RecordPendingClears(uint32_t mask) {
  const uint32_t colors = framebuffer_->shape().color_count;
  // Colours go one by one because RecordClears takes a single value, whereas depth and stencil
  // share one and go together below.
  for (uint32_t i = 0; i < colors; ++i) {
    if (mask & (1u << i)) RecordClears(1u << i, pending_values_[i], {});
  }
  if (mask & kClearDepthStencil) {
    RecordClears(mask & kClearDepthStencil, pending_values_[colors], {});
  }
}

}  // namespace rhi
