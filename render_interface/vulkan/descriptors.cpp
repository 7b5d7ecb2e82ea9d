/*
 * Turns the interface's range descriptions into Vulkan set layouts, descriptor sets and pipeline
 * layouts. A set and a pipeline layout each build their own VulkanDescriptorSetLayout, so equal
 * descriptions pass the same checks on both paths and give layouts that Vulkan treats as
 * compatible. A set then sizes a pool from the bindings, allocates itself and takes writes by one
 * flat index that counts across the ranges in order. A last range of variable length makes the set
 * a bindless table, which needs matching flags on the layout, the pool and the allocation. Failure
 * leaves a null handle or an invalid object.
 */
#include "render_interface/vulkan/descriptors.h"

#include <algorithm>
#include <span>

#include "render_interface/vulkan/buffer.h"
#include "render_interface/vulkan/sampler.h"
#include "render_interface/vulkan/texture.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

// The flag counts only when there is a range for it to apply to, so code behind this test may take
// the last range with back().
bool IsBindless(const RenderDescriptorSetDesc& desc) {
  return desc.variableLastRange && desc.rangeCount > 0;
}

// Writing a table while it is bound is a feature of its own for each kind of descriptor, and
// Vulkan allows it for neither input attachments nor dynamic buffers.
bool SupportsTable(const DeviceContext& context, RenderDescriptorRangeType type) {
  if (!context.capabilities.descriptorIndexing) return false;
  const VkPhysicalDeviceDescriptorIndexingFeatures& can = context.descriptor_indexing;
  using enum RenderDescriptorRangeType;
  switch (type) {
    // Vulkan has no separate feature for samplers: the one for sampled images covers them too.
    case TEXTURE:
    case SAMPLER:
      return can.descriptorBindingSampledImageUpdateAfterBind;
    case STORAGE_TEXTURE:
      return can.descriptorBindingStorageImageUpdateAfterBind;
    case CONSTANT_BUFFER:
      return can.descriptorBindingUniformBufferUpdateAfterBind;
    case FORMATTED_BUFFER:
      return can.descriptorBindingUniformTexelBufferUpdateAfterBind;
    case STORAGE_FORMATTED_BUFFER:
      return can.descriptorBindingStorageTexelBufferUpdateAfterBind;
    case STRUCTURED_BUFFER:
    case STORAGE_STRUCTURED_BUFFER:
    case RAW_BUFFER:
    case STORAGE_RAW_BUFFER:
      return can.descriptorBindingStorageBufferUpdateAfterBind;
    default:
      return false;
  }
}

// The whole layout of a table is update-after-bind, and Vulkan allows no dynamic buffer in any
// range of such a layout; the table itself must be of a kind that can be written while bound.
bool FitsTable(const DeviceContext& context, const RenderDescriptorSetDesc& desc) {
  const std::span ranges(desc.ranges, desc.rangeCount);
  return SupportsTable(context, ranges.back().type) &&
         std::ranges::none_of(ranges, [](const RenderDescriptorRange& range) {
           return range.type == RenderDescriptorRangeType::DYNAMIC_CONSTANT_BUFFER;
         });
}

}  // namespace

VulkanDescriptorSetLayout::VulkanDescriptorSetLayout(const DeviceContext& context,
                                                     const RenderDescriptorSetDesc& desc) {
  Create(context, desc);
  // The sampler arrays behind these pointers are locals of Create and are gone by now. Descriptor
  // sets copy the bindings, so no dangling pointer may stay in them. The loop also runs after a
  // failed Create, when some bindings may be filled in.
  for (VkDescriptorSetLayoutBinding& binding : bindings_) binding.pImmutableSamplers = nullptr;
}

bool VulkanDescriptorSetLayout::Create(const DeviceContext& context,
                                       const RenderDescriptorSetDesc& desc) {
  if (IsBindless(desc) && !FitsTable(context, desc)) {
    return Refuse("descriptor set", "the device has no bindless table of that kind");
  }
  // Sized in advance because the bindings point into the inner vectors until the layout is
  // created. Each inner vector is filled before its data() is taken, as growth would move the
  // samplers.
  std::vector<std::vector<VkSampler>> immutable_samplers(desc.rangeCount);
  for (const RenderDescriptorRange& range : std::span(desc.ranges, desc.rangeCount)) {
    const std::optional<VkDescriptorType> type = toVk(range.type);
    if (!type || range.type == RenderDescriptorRangeType::ACCELERATION_STRUCTURE) {
      return Refuse("descriptor set", "unsupported range type");
    }
    std::vector<VkSampler>& samplers = immutable_samplers[bindings_.size()];
    // An immutable range needs a usable sampler for each of its descriptors: one bad entry among
    // four fails the whole layout. Without immutable samplers the loop does not run and the
    // binding gets a null pointer.
    for (uint32_t i = 0; range.immutableSampler != nullptr && i < range.count; ++i) {
      const auto* sampler = Usable<const VulkanSampler>(range.immutableSampler[i]);
      if (sampler == nullptr) return false;
      samplers.push_back(sampler->vk());
    }
    // Vulkan lets only the pixel shader see an input attachment.
    const VkShaderStageFlags stages = *type == VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT
                                          ? VK_SHADER_STAGE_FRAGMENT_BIT
                                          : VK_SHADER_STAGE_ALL;
    bindings_.push_back(
        {range.binding, *type, range.count, stages, samplers.empty() ? nullptr : samplers.data()});
  }

  VkDescriptorSetLayoutCreateInfo info = {
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
      .bindingCount = CountOf(bindings_),
      .pBindings = bindings_.data()};
  std::vector<VkDescriptorBindingFlags> flags(bindings_.size());
  const VkDescriptorSetLayoutBindingFlagsCreateInfo flags_info = {
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO,
      .bindingCount = CountOf(flags),
      .pBindingFlags = flags.data()};
  // Only a table chains the flags, so other layouts do not depend on descriptor indexing. They sit
  // on the last binding alone: its descriptors may be written after the set is bound, may stay
  // unwritten while no shader uses them, and may be fewer in a set than the layout declares.
  if (IsBindless(desc)) {
    flags.back() = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT |
                   VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                   VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;
    info.pNext = &flags_info;
    // Vulkan requires this flag once a binding is update-after-bind, and a set of such a layout
    // must come from a pool with the matching flag, which Allocate sets.
    info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
  }
  layout_ = decltype(layout_)::Create(context.vk, vkCreateDescriptorSetLayout, info,
                                      "vkCreateDescriptorSetLayout");
  return static_cast<bool>(layout_);
}

VulkanDescriptorSet::VulkanDescriptorSet(const DeviceContext& context,
                                         const RenderDescriptorSetDesc& desc)
    : device_(context.vk), layout_(context, desc), ranges_(layout_.bindings()) {
  setValid(layout_.vk() != VK_NULL_HANDLE && Allocate(desc));
}

bool VulkanDescriptorSet::Allocate(const RenderDescriptorSetDesc& desc) {
  const bool bindless = IsBindless(desc);
  const uint32_t variable_count = std::max(desc.variableLastRangeCount, 1u);
  // The exchange puts the real length of the table into ranges_ and compares the layout's limit
  // with it. With a limit of 1024, a request for 100 leaves 100 in ranges_, while a request for
  // 2000 is refused because 1024 < 2000. A request for 0 counts as 1.
  if (bindless && std::exchange(ranges_.back().descriptorCount, variable_count) < variable_count) {
    return Refuse("descriptor set", "more descriptors than its last range allows");
  }

  std::vector<VkDescriptorPoolSize> sizes;  // Vulkan adds up entries of one type.
  for (const VkDescriptorSetLayoutBinding& range : ranges_) {
    // Vulkan forbids a pool size of zero descriptors, so empty ranges are left out.
    if (range.descriptorCount > 0) sizes.push_back({range.descriptorType, range.descriptorCount});
  }
  VkDescriptorPoolCreateInfo pool_info = {.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                          .maxSets = 1,
                                          .poolSizeCount = CountOf(sizes),
                                          .pPoolSizes = sizes.data()};
  if (bindless) pool_info.flags = VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
  pool_ =
      decltype(pool_)::Create(device_, vkCreateDescriptorPool, pool_info, "vkCreateDescriptorPool");
  if (!pool_) return false;

  // Tells Vulkan how long the last binding is in this set; without it a variable binding would get
  // a length of zero.
  const VkDescriptorSetVariableDescriptorCountAllocateInfo count_info = {
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO,
      .descriptorSetCount = 1,
      .pDescriptorCounts = &variable_count};
  const VkDescriptorSetLayout layout = layout_.vk();
  const VkDescriptorSetAllocateInfo info = {.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
                                            .pNext = bindless ? &count_info : nullptr,
                                            .descriptorPool = pool_.get(),
                                            .descriptorSetCount = 1,
                                            .pSetLayouts = &layout};
  return Succeeded(vkAllocateDescriptorSets(device_, &info, &vk_), "vkAllocateDescriptorSets");
}

// Finds the range that holds the flat index by taking off the counts of the ranges before it. With
// counts of 3, 1 and 4, index 5 becomes 2, then 1, and ends as element 1 of the third range. An
// empty range is passed over. Vulkan reads the payload during the call, so the info it points to
// need live only until this returns.
void VulkanDescriptorSet::Write(uint32_t index, VkWriteDescriptorSet payload,
                                std::initializer_list<VkDescriptorType> types) {
  if (!isValid()) return;
  auto range = ranges_.begin();
  for (; range != ranges_.end() && index >= range->descriptorCount; ++range) {
    index -= range->descriptorCount;
  }
  // Vulkan reads the info pointer that the descriptor type selects, so a type that does not fit
  // the payload would make it follow a null pointer.
  if (range == ranges_.end() || std::ranges::count(types, range->descriptorType) == 0) {
    Refuse("descriptor write", "the set has no such descriptor at that index");
    return;
  }
  payload.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  payload.dstSet = vk_;
  payload.dstBinding = range->binding;
  payload.dstArrayElement = index;
  payload.descriptorCount = 1;
  payload.descriptorType = range->descriptorType;
  vkUpdateDescriptorSets(device_, 1, &payload, 0, nullptr);
}

void VulkanDescriptorSet::setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer,
                                    uint64_t bufferSize,
                                    const RenderBufferStructuredView* structuredView,
                                    const RenderBufferFormattedView* formattedView) {
  if (!IsValid(buffer)) return;
  if (formattedView != nullptr) {
    if (!formattedView->isValid()) return;
    const VkBufferView view = static_cast<const VulkanBufferFormattedView*>(formattedView)->vk();
    Write(descriptorIndex, {.pTexelBufferView = &view},
          {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER});
    return;
  }
  VkDescriptorBufferInfo info = {.buffer = static_cast<const VulkanBuffer*>(buffer)->vk(),
                                 .range = bufferSize != 0 ? bufferSize : VK_WHOLE_SIZE};
  if (structuredView != nullptr) {
    // Widening the stride first makes the product 64 bits wide. A stride of 16 and a first element
    // of 4 give an offset of 64 bytes.
    info.offset = uint64_t{structuredView->structureByteStride} * structuredView->firstElement;
  }
  Write(descriptorIndex, {.pBufferInfo = &info},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC,
         VK_DESCRIPTOR_TYPE_STORAGE_BUFFER});
}

void VulkanDescriptorSet::setTexture(uint32_t descriptorIndex, const RenderTexture* texture,
                                     RenderTextureLayout layout, const RenderTextureView* view) {
  // A view that is given but invalid cancels the write; there is no fallback to the whole texture.
  // The descriptor then keeps what it had.
  if (!IsValid(texture) || (view != nullptr && !view->isValid())) return;
  const VkDescriptorImageInfo info = {
      .imageView = view != nullptr ? static_cast<const VulkanTextureView*>(view)->vk()
                                   : static_cast<const VulkanTexture*>(texture)->whole_view(),
      .imageLayout = toVk(layout)};
  Write(descriptorIndex, {.pImageInfo = &info},
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
         VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT});
}

void VulkanDescriptorSet::setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
  if (!IsValid(sampler)) return;
  const VkDescriptorImageInfo info = {.sampler = static_cast<const VulkanSampler*>(sampler)->vk()};
  Write(descriptorIndex, {.pImageInfo = &info}, {VK_DESCRIPTOR_TYPE_SAMPLER});
}

// No set can hold such a descriptor, as the layout refuses the range, so there is nothing to
// write.
void VulkanDescriptorSet::setAccelerationStructure(uint32_t, const RenderAccelerationStructure*) {
  ReportNoRaytracing();
}

VulkanPipelineLayout::VulkanPipelineLayout(const DeviceContext& context,
                                           const RenderPipelineLayoutDesc& desc) {
  setValid(Create(context, desc));
}

bool VulkanPipelineLayout::HasInputAttachments() const {
  return std::ranges::any_of(sets_, [](const VulkanDescriptorSetLayout& set) {
    return std::ranges::count(set.bindings(), VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT,
                              &VkDescriptorSetLayoutBinding::descriptorType) > 0;
  });
}

bool VulkanPipelineLayout::Create(const DeviceContext& context,
                                  const RenderPipelineLayoutDesc& desc) {
  for (const auto& range : std::span(desc.pushConstantRanges, desc.pushConstantRangeCount)) {
    push_constants_.push_back({ShaderStages(range.stageFlags), range.offset, range.size});
  }
  std::vector<VkDescriptorSetLayout> handles;
  // The position of a description becomes its set number. One failed layout ends the work before
  // Vulkan sees a null handle, and the pipeline layout stays null.
  for (const auto& set : std::span(desc.descriptorSetDescs, desc.descriptorSetDescCount)) {
    handles.push_back(sets_.emplace_back(context, set).vk());
    if (handles.back() == VK_NULL_HANDLE) return false;
  }
  const VkPipelineLayoutCreateInfo info = {.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                           .setLayoutCount = CountOf(handles),
                                           .pSetLayouts = handles.data(),
                                           .pushConstantRangeCount = CountOf(push_constants_),
                                           .pPushConstantRanges = push_constants_.data()};
  layout_ =
      decltype(layout_)::Create(context.vk, vkCreatePipelineLayout, info, "vkCreatePipelineLayout");
  return static_cast<bool>(layout_);
}

}  // namespace rhi
