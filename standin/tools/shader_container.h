#pragma once

// The synthetic Xenos shader container (docs/guest-shaders.md). Freestanding and constexpr, so that
// the game, the GPU plug-in, the translator and the tests all share it.
//
//   constexpr guest_shader::Shader kFlat = {guest_shader::Stage::kPixel, "oC0 = c0;"};
//   guest_shader::WriteContainer(kFlat, Allocate(guest_shader::ContainerSize(kFlat)));

namespace guest_shader {

enum class Stage : unsigned { kPixel = 0, kVertex = 1 };

// Filler words that give a container a chosen XXH3-64 hash; see FindHashPin() in the tests.
struct HashPin {
  unsigned long long words[4];
};

struct Shader {
  Stage stage;
  const char* source;
  const HashPin* pin = nullptr;
};

inline constexpr unsigned kConstantCount = 256;

// Bit i % 64 of words[i / 64] is set when the shader reads float constant i.
struct ConstantBitmap {
  unsigned long long words[4] = {};

  constexpr bool Test(unsigned index) const { return (words[index / 64] >> index % 64) & 1; }
  constexpr void Set(unsigned index) { words[index / 64] |= 1ull << index % 64; }
};

// What the microcode part of a container carries. `source` is not terminated.
struct Microcode {
  Stage stage = Stage::kPixel;
  ConstantBitmap constants;
  const unsigned char* source = nullptr;
  unsigned source_size = 0;
};

// Byte offsets of big-endian words.
namespace layout {
inline constexpr unsigned kMagic = 0x102A1100;  // The stage is the last byte.
inline constexpr unsigned kFirstPartSize = 0x04;
inline constexpr unsigned kSecondPartSize = 0x08;
inline constexpr unsigned kDescriptorOffset = 0x18;
inline constexpr unsigned kDescriptor = 0x24;  // {microcode offset, microcode size}
inline constexpr unsigned kSecondPart = 0x30;

// From the start of the microcode. The magic and the bitmap are what the GPU plug-in reads.
inline constexpr unsigned kMicrocodeMagic = 0x55434F44;  // "UCOD"
inline constexpr unsigned kBitmap = 0x04;                // Word n holds constants 32n to 32n + 31.
inline constexpr unsigned kStage = 0x24;
inline constexpr unsigned kSourceSize = 0x28;
inline constexpr unsigned kSource = 0x2C;

// A pinned container fills whole hash blocks. Its last two stripes each begin with two pin words.
inline constexpr unsigned kHashBlock = 1024;
inline constexpr unsigned kHashStripe = 64;
constexpr unsigned PinWord(unsigned container_size, unsigned index) {
  return container_size - (2 - index / 2) * kHashStripe + index % 2 * 8;
}
}  // namespace layout

namespace detail {

constexpr unsigned Load(const unsigned char* at) {
  return unsigned{at[0]} << 24 | unsigned{at[1]} << 16 | unsigned{at[2]} << 8 | at[3];
}

constexpr void Store(unsigned char* at, unsigned value) {
  for (unsigned i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Shaped so that no compiler turns it into a call of strlen, which the game cannot link.
constexpr unsigned Length(const char* text) {
  unsigned length = 0;
  while (text[length] != 0 && length < 0x1000000) ++length;
  return length;
}

constexpr unsigned RoundUp(unsigned value, unsigned unit) {
  return (value + unit - 1) / unit * unit;
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr bool IsNameCharacter(char c) {
  return IsDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool Skip(const char*& at, const char* prefix) {
  unsigned i = 0;
  for (; prefix[i] != 0; ++i) {
    if (at[i] != prefix[i]) return false;
  }
  at += i;
  return true;
}

constexpr unsigned TakeNumber(const char*& at) {
  unsigned value = 0;
  while (IsDigit(*at)) value = value * 10 + static_cast<unsigned>(*at++ - '0');
  return value;
}

constexpr unsigned MicrocodeSize(const char* source) {
  return layout::kSource + RoundUp(Length(source), 4);
}

}  // namespace detail

// The constants that `source` names as cN or as cArray(FIRST, COUNT, ...).
constexpr ConstantBitmap ScanConstants(const char* source) {
  ConstantBitmap bitmap;
  for (const char* start = source; *start != 0; ++start) {
    if (*start != 'c' || (start != source && detail::IsNameCharacter(start[-1]))) continue;
    const char* at = start + 1;
    unsigned first = 0;
    unsigned count = 0;
    if (detail::IsDigit(*at)) {
      first = detail::TakeNumber(at);
      count = detail::IsNameCharacter(*at) ? 0 : 1;
    } else if (detail::Skip(at, "Array(")) {
      first = detail::TakeNumber(at);
      while (*at == ',' || *at == ' ') ++at;
      count = detail::TakeNumber(at);
    }
    for (unsigned i = first; i < first + count && i < kConstantCount; ++i) bitmap.Set(i);
  }
  return bitmap;
}

constexpr unsigned ContainerSize(const Shader& shader) {
  const unsigned size = layout::kSecondPart + detail::MicrocodeSize(shader.source);
  return shader.pin ? detail::RoundUp(size + 2 * layout::kHashStripe, layout::kHashBlock) : size;
}

// Writes ContainerSize(shader) bytes.
constexpr void WriteContainer(const Shader& shader, unsigned char* out) {
  const unsigned size = ContainerSize(shader);
  const unsigned stage = static_cast<unsigned>(shader.stage);
  for (unsigned i = 0; i < size; ++i) out[i] = 0;
  detail::Store(out, layout::kMagic | stage);
  detail::Store(out + layout::kFirstPartSize, layout::kSecondPart);
  detail::Store(out + layout::kSecondPartSize, size - layout::kSecondPart);
  detail::Store(out + layout::kDescriptorOffset, layout::kDescriptor);
  detail::Store(out + layout::kDescriptor + 4, detail::MicrocodeSize(shader.source));

  unsigned char* microcode = out + layout::kSecondPart;
  const unsigned length = detail::Length(shader.source);
  const ConstantBitmap bitmap = ScanConstants(shader.source);
  detail::Store(microcode, layout::kMicrocodeMagic);
  detail::Store(microcode + layout::kStage, stage);
  detail::Store(microcode + layout::kSourceSize, length);
  for (unsigned word = 0; word < 8; ++word) {
    detail::Store(microcode + layout::kBitmap + 4 * word,
                  static_cast<unsigned>(bitmap.words[word / 2] >> word % 2 * 32));
  }
  for (unsigned i = 0; i < length; ++i) {
    microcode[layout::kSource + i] = static_cast<unsigned char>(shader.source[i]);
  }

  for (unsigned i = 0; shader.pin && i < sizeof(HashPin); ++i) {
    out[layout::PinWord(size, i / 8) + i % 8] =
        static_cast<unsigned char>(shader.pin->words[i / 8] >> i % 8 * 8);
  }
}

// False when the `size` bytes are not microcode that WriteContainer() made.
constexpr bool ReadMicrocode(const unsigned char* microcode, unsigned long long size,
                             Microcode& out) {
  if (size < layout::kSource || detail::Load(microcode) != layout::kMicrocodeMagic) return false;
  const unsigned stage = detail::Load(microcode + layout::kStage);
  const unsigned source_size = detail::Load(microcode + layout::kSourceSize);
  if (stage > static_cast<unsigned>(Stage::kVertex)) return false;
  if (source_size > size - layout::kSource) return false;
  out = {static_cast<Stage>(stage), {}, microcode + layout::kSource, source_size};
  for (unsigned word = 0; word < 8; ++word) {
    const unsigned long long bits = detail::Load(microcode + layout::kBitmap + 4 * word);
    out.constants.words[word / 2] |= bits << word % 2 * 32;
  }
  return true;
}

// False when the `size` bytes are not one whole container.
constexpr bool ReadContainer(const unsigned char* container, unsigned long long size,
                             Microcode& out) {
  if (size < layout::kSecondPart || detail::Load(container) >> 8 != layout::kMagic >> 8) {
    return false;
  }
  const unsigned long long first = detail::Load(container + layout::kFirstPartSize);
  const unsigned long long descriptor = detail::Load(container + layout::kDescriptorOffset);
  if (first + detail::Load(container + layout::kSecondPartSize) != size) return false;
  if (descriptor + 8 > size) return false;
  const unsigned long long start = first + detail::Load(container + descriptor);
  const unsigned length = detail::Load(container + descriptor + 4);
  return start + length <= size && ReadMicrocode(container + start, length, out);
}

}  // namespace guest_shader
