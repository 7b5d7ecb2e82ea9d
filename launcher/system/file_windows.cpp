/*
 * Implements the input and output files with Win32 handles, and the conversion of names to the
 * ANSI code page. Open and Create wrap a handle in a FileHandle, which the returned object owns
 * and closes. Reads carry their own offset, while writes follow the handle's file position.
 */
#include <windows.h>

#include "launcher/system/file.h"
#include "support/system_message.h"
#include "support/text.h"

namespace loader {
namespace {

// unique_ptr does not call this for null, but would for INVALID_HANDLE_VALUE; a failed open must
// therefore never be stored as it is.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

class WindowsInputFile final : public InputFile {
 public:
  WindowsInputFile(FileHandle handle, uint64_t size) : handle_(std::move(handle)), size_(size) {}

  uint64_t Size() const override { return size_; }

  size_t ReadSome(uint64_t offset, std::span<uint8_t> buffer) override {
    // The handle is not opened for overlapped work, so ReadFile still waits; the structure only
    // supplies the offset. It is split into halves: 0x123456789 becomes Offset 0x23456789 and
    // OffsetHigh 1.
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD delivered = 0;
    const auto length = static_cast<DWORD>(buffer.size());
    // A read that starts at the end fails when an offset is supplied this way, so it gives 0 like
    // other failures.
    return ReadFile(handle_.get(), buffer.data(), length, &delivered, &position) ? delivered : 0;
  }

 private:
  FileHandle handle_;
  uint64_t size_;
};

class WindowsOutputFile final : public OutputFile {
 public:
  explicit WindowsOutputFile(FileHandle handle) : handle_(std::move(handle)) {}

  size_t WriteSome(std::span<const uint8_t> bytes) override {
    DWORD taken = 0;
    // The length must fit 32 bits, which kMaxTransferBytes, 64 MiB, ensures for callers that keep
    // to it.
    const auto length = static_cast<DWORD>(bytes.size());
    return WriteFile(handle_.get(), bytes.data(), length, &taken, nullptr) ? taken : 0;
  }

 private:
  FileHandle handle_;
};

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::filesystem::path& path, std::string& reason) {
  // Sharing only reads makes the open fail while another process has the file open for writing.
  HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  FileHandle handle(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
  LARGE_INTEGER size{};
  if (!handle || !GetFileSizeEx(handle.get(), &size)) {
    // Fetched while `handle` is still open, so that closing it cannot replace the error code.
    reason = sarn::SystemMessage(GetLastError());
    return nullptr;
  }
  return std::make_unique<WindowsInputFile>(std::move(handle), size.QuadPart);
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::filesystem::path& path) {
  HANDLE created = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (created == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsOutputFile>(FileHandle(created));
}

std::optional<std::string> NarrowName(const std::wstring& name) {
  // WideCharToMultiByte accepts neither the flag nor the `lossy` result below when the target is
  // UTF-8.
  if (GetACP() == CP_UTF8) return sarn::ToUtf8(name);
  // Double-byte code pages need at most two bytes for a UTF-16 unit.
  std::string narrow(2 * name.size(), '\0');
  BOOL lossy = FALSE;
  // The flag stops characters from being swapped for similar ones, which would name a different
  // file without setting `lossy`. The result is 0 on failure, so the string ends up empty and
  // counts as no name; an empty `name` takes the same way.
  narrow.resize(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), name.size(),
                                    narrow.data(), narrow.size(), nullptr, &lossy));
  if (lossy || narrow.empty()) return std::nullopt;
  return narrow;
}

}  // namespace loader
