#pragma once

namespace rhi {

// Base of everything the render interface creates. The caller owns each object and destroys
// children before parents: views before textures, everything before its device.
//
// Nothing throws. A failure is printed to standard error and the factory still returns an object,
// for which isValid() is false; only the interface, the device and pipelines come back null
// instead. An invalid object is safe to pass on: it maps to null, whatever is made from it is
// invalid too, and commands and descriptor writes that name it do nothing.
class RenderObject {
 public:
  virtual ~RenderObject() = default;
  RenderObject(const RenderObject&) = delete;
  RenderObject& operator=(const RenderObject&) = delete;

  bool isValid() const { return valid_; }

 protected:
  RenderObject() = default;
  void setValid(bool valid) { valid_ = valid; }

 private:
  bool valid_ = true;
};

inline bool IsValid(const RenderObject* object) { return object != nullptr && object->isValid(); }

}  // namespace rhi
