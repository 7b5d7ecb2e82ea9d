/*
 * Holds retired objects and descriptor indices until Release() drops both.
 */
#include "native/backend/frame/retire_list.h"

#include "native/backend/frame/null_textures.h"

namespace sarn::native {

void RetireList::RetireDescriptor(uint32_t index) {
  if (index >= kReservedDescriptors) descriptors_.push_back(index);
}

void RetireList::Release() {
  // The comma fold clears the vectors in tuple order, left to right.
  std::apply([](auto&... owned) { (owned.clear(), ...); }, objects_);
  descriptors_.clear();
}

}  // namespace sarn::native
