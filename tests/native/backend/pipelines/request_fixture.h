/*
 * Holds a ready-made draw request for tests to vary, by storing registers with Set() or by
 * changing request_ directly. The other members exist to feed request_, which is put together from
 * them when the fixture is constructed.
 */
#pragma once

#include <gmock/gmock.h>

#include "native/backend/pipelines/pipeline_key.h"
#include "support/bytes.h"
#include "tests/native/backend/pipelines/fake_device.h"

namespace sarn::native {

// A draw of triangles into one colour and one depth target, from streams 0 and 2.
class RequestFixture : public testing::Test {
 protected:
  // Registers are kept big-endian, and reg.offset counts bytes: the value 1 is stored as 00 00 00
  // 01.
  void Set(xenos_regs::Register reg, uint32_t value) {
    StoreBig<uint32_t>(image_.data() + reg.offset, value);
  }

  static constexpr VertexElement kDeclaration[] = {{.stream = 0, .type = 0x2A23B9, .usage = 0},
                                                   {.stream = 2, .type = 0x182886, .usage = 10}};
  // A register that no test sets is zero. This and the next three members must stay declared above
  // request_, whose initializer uses them, because members are initialized in declaration order.
  std::array<uint8_t, xenos_regs::kImageBytes> image_ = {};
  const vertex_layout::HostLayout layout_ = vertex_layout::Build(kDeclaration);
  test::FakeShader vertex_{"vs"};
  test::FakeShader pixel_{"ps"};
  PipelineRequest request_ = {.vertex = {0xA, &vertex_},
                              .pixel = {0xB, &pixel_},
                              .layout = layout_,
                              .registers = xenos_regs::RegisterImage(image_.data()),
                              .targets = {.color_count = 1,
                                          .color_formats = {rhi::RenderFormat::R8G8B8A8_UNORM},
                                          .depth_format = rhi::RenderFormat::D32_FLOAT_S8_UINT},
                              .topology = rhi::RenderPrimitiveTopology::TRIANGLE_LIST,
                              .primitive = 4,
                              .flags = 0,
                              .diag_mode = DiagMode::kOff};
};

}  // namespace sarn::native
