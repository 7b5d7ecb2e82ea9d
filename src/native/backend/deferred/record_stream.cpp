/*
 * Streams render commands from a recording thread to a worker through a ring of memory blocks.
 * Begin() starts the worker if none runs and rewinds both sides to block 0, Append() and Publish()
 * feed it, and Finish() waits until the replayed count equals the written count. The two counts
 * never restart, and end markers count as records too. Begin() moves the worker's read position
 * without a lock, so the stream has to be finished first.
 */
#include "native/backend/deferred/record_stream.h"

#include <cstdlib>

#include "base/clock.h"
#include "base/log.h"

namespace sarn::native {
namespace {

constexpr int kYieldsBeforeSleep = 64;
constexpr std::chrono::milliseconds kLongestSleep(2);

}  // namespace

RecordStream::RecordStream(std::function<void()> thread_init)
    : thread_init_(std::move(thread_init)) {}

void RecordStream::Begin(rhi::RenderCommandList* target) {
  if (!worker_.Running()) worker_ = Worker("Record", [this](std::stop_token stop) { Run(stop); });
  target_ = target;
  read_block_ = 0;
  read_offset_ = 0;
  OpenBlock(0);
}

double RecordStream::Finish() {
  const auto start = std::chrono::steady_clock::now();
  if (replayed_ != written_) {
    finishing_ = true;
    std::unique_lock lock(mutex_);
    wake_.notify_one();
    done_.wait(lock, [this] { return replayed_ == written_; });
    finishing_ = false;
  }
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

void RecordStream::Wake() {
  const std::lock_guard lock(mutex_);
  wake_.notify_one();
}

void RecordStream::OpenBlock(size_t index) {
  if (!blocks_[index]) blocks_[index] = std::make_unique<std::byte[]>(kBlockBytes);
  write_block_ = index;
  write_ = blocks_[index].get();
  write_end_ = write_ + kBlockCapacity;
}

void RecordStream::NextBlock(size_t record_size) {
  if (record_size > kBlockCapacity) {
    SARN_LOG_ERROR("[native] deferred command of {} bytes", record_size);
    quor::FlushLogging();
    std::abort();
  }
  // kBlockCapacity stops one Header short of the block, so the end marker at write_ fits even when
  // the block is full.
  new (write_) Header{nullptr, sizeof(Header)};
  Publish();
  const size_t next = (write_block_ + 1) % kBlocks;
  // Wrapping from block 31 to 0 waits for the worker, which may still be reading the old records
  // there.
  if (next == 0) Finish();
  OpenBlock(next);
}

void RecordStream::WakeIfBehind() {
  last_wake_ = written_;
  if (worker_waiting_ && written_ - replayed_ >= kBatch) Wake();
}

void RecordStream::Run(std::stop_token stop) {
  if (thread_init_) thread_init_();
  for (uint64_t replayed = 0;;) {
    const uint64_t published = AwaitRecords(replayed, stop);
    if (stop.stop_requested()) return;
    const auto start = std::chrono::steady_clock::now();
    ReplayRecords(published - replayed);
    busy_ms_ += Milliseconds(std::chrono::steady_clock::now() - start);
    // Finish() raises its flag and then reads this count, so one of us sees the other.
    replayed_ = replayed = published;
    if (finishing_) {
      const std::lock_guard lock(mutex_);
      done_.notify_all();
    }
  }
}

uint64_t RecordStream::AwaitRecords(uint64_t replayed, std::stop_token stop) {
  const auto backlog = [&] { return published_.load(std::memory_order_acquire) - replayed; };
  for (int i = 0; i < kYieldsBeforeSleep && backlog() == 0; ++i) std::this_thread::yield();
  while (backlog() == 0 && !stop.stop_requested()) {
    std::unique_lock lock(mutex_);
    worker_waiting_ = true;
    // With 10 records waiting no wake comes, since a batch is 48, unless Finish() asks; the
    // timeout ends the wait after about 2 ms and the loop then takes them.
    wake_.wait_for(lock, stop, kLongestSleep,
                   [&] { return backlog() >= kBatch || (finishing_ && backlog() != 0); });
    worker_waiting_ = false;
  }
  return replayed + backlog();
}

void RecordStream::ReplayRecords(uint64_t count) {
  // The null header that ends a block uses up one of the count, because NextBlock() published it
  // as well.
  for (; count != 0; --count) {
    const std::byte* record = blocks_[read_block_].get() + read_offset_;
    const Header& header = *reinterpret_cast<const Header*>(record);
    if (header.replay) {
      header.replay(*target_, record + sizeof(Header));
      read_offset_ += header.size;
    } else {
      read_block_ = (read_block_ + 1) % kBlocks;
      read_offset_ = 0;
    }
  }
}

}  // namespace sarn::native
