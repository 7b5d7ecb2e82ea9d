// Builders that own the arrays a description points into. A description is good while its builder
// lives unchanged.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "render_interface/descriptors.h"

namespace rhi {

// Descriptor ranges with their own copies of the immutable-sampler arrays.
class OwnedDescriptorRanges {
 public:
  OwnedDescriptorRanges() = default;
  OwnedDescriptorRanges(OwnedDescriptorRanges&&) = default;
  OwnedDescriptorRanges& operator=(OwnedDescriptorRanges&&) = default;

  void add(RenderDescriptorRange range);
  const RenderDescriptorRange* data() const { return ranges_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(ranges_.size()); }

 private:
  std::vector<RenderDescriptorRange> ranges_;
  std::list<std::vector<const RenderSampler*>> samplers_;
};

class RenderDescriptorSetBuilder {
 public:
  void begin() { *this = {}; }
  // Returns the flat index of the range's first descriptor.
  uint32_t addRange(const RenderDescriptorRange& range);
  void end(bool variableLastRange = false, uint32_t variableLastRangeCount = 0);
  const RenderDescriptorSetDesc& desc() const { return desc_; }

 private:
  OwnedDescriptorRanges ranges_;
  RenderDescriptorSetDesc desc_;
  uint32_t total_ = 0;
};

class RenderPipelineLayoutBuilder {
 public:
  void begin() { *this = {}; }
  void addPushConstant(const RenderPushConstantRange& range) { push_constants_.push_back(range); }
  // Copies the description and returns the set's number in the layout.
  uint32_t addDescriptorSet(const RenderDescriptorSetDesc& set);
  void end();
  const RenderPipelineLayoutDesc& desc() const { return desc_; }

 private:
  std::vector<RenderPushConstantRange> push_constants_;
  OwnedDescriptorRanges ranges_;
  std::vector<RenderDescriptorSetDesc> sets_;
  RenderPipelineLayoutDesc desc_;
};

}  // namespace rhi
