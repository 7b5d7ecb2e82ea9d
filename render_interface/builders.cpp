/*
 * Gathers ranges, samplers and sets in arrays the builders own. The descriptions get their
 * pointers only in end(), since a growing vector may move its elements.
 */
#include "render_interface/builders.h"

namespace rhi {

void OwnedDescriptorRanges::add(RenderDescriptorRange range) {
  if (range.immutableSampler != nullptr) {
    range.immutableSampler =
        samplers_.emplace_back(range.immutableSampler, range.immutableSampler + range.count).data();
  }
  ranges_.push_back(range);
}

uint32_t RenderDescriptorSetBuilder::addRange(const RenderDescriptorRange& range) {
  ranges_.add(range);
  // Ranges of 4 and 3 descriptors return 0 and 4.
  const uint32_t first = total_;
  total_ += range.count;
  return first;
}

void RenderDescriptorSetBuilder::end(bool variableLastRange, uint32_t variableLastRangeCount) {
  desc_ = {ranges_.data(), ranges_.size(), variableLastRange, variableLastRangeCount};
}

uint32_t RenderPipelineLayoutBuilder::addDescriptorSet(const RenderDescriptorSetDesc& set) {
  for (uint32_t i = 0; i < set.rangeCount; ++i) ranges_.add(set.ranges[i]);
  sets_.push_back(set);
  return static_cast<uint32_t>(sets_.size() - 1);
}

void RenderPipelineLayoutBuilder::end() {
  // The ranges of all sets lie in one array in the order added: with sets of 2 and 3 ranges, the
  // second starts at index 2.
  const RenderDescriptorRange* next = ranges_.data();
  for (RenderDescriptorSetDesc& set : sets_) {
    set.ranges = next;
    next += set.rangeCount;
  }
  desc_ = {push_constants_.data(), static_cast<uint32_t>(push_constants_.size()), sets_.data(),
           static_cast<uint32_t>(sets_.size())};
}

}  // namespace rhi
