// The format of "pipelines.bin": records of the pipelines that earlier runs needed, with no header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "native/backend/pipelines/pipeline_description.h"

namespace sarn::native {

struct WarmupRecord {
  uint64_t key = 0;
  uint64_t vertex_hash = 0;
  uint64_t pixel_hash = 0;
  std::vector<uint8_t> description;
};

struct WarmupContents {
  // One per key, at the place of the key's first record and with the content of its last.
  std::vector<WarmupRecord> records;
  // Whatever follows these bytes is damaged, or more than the host keeps.
  size_t intact_bytes = 0;
};

WarmupContents ParseWarmupFile(std::span<const uint8_t> file);
// The same, read record by record. Empty when the file exists but cannot be read; no records when
// it does not exist.
std::optional<WarmupContents> ReadWarmupFile(const std::filesystem::path& path);
std::vector<uint8_t> SerializeRecord(const WarmupRecord& record);

std::vector<uint8_t> SerializeDescription(const PipelineDescription& description);
// Empty when the bytes are cut short or a field is outside what the backend can ask of a device.
std::optional<PipelineDescription> ParseDescription(std::span<const uint8_t> bytes);

}  // namespace sarn::native
