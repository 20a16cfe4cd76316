/*
 * Moves rows from the caller's thread to a worker thread that writes them to the target. The
 * caller fills one 32-row chunk at a time; Send queues it on full_ and waits for a free chunk, so
 * at most four chunks exist and the caller blocks when the worker lags. The queues and flags are
 * guarded by mutex_ and signalled through changed_. An exception from the target is stored in
 * error_ and rethrown at the caller's next Send or in Finish.
 */
#include "write/row_pipe.h"

#include <cstring>

namespace halcyra::converter {
namespace {

constexpr size_t kChunkRows = 32;
constexpr size_t kChunksInFlight = 4;

}  // namespace

RowPipe::RowPipe(RowWriter& target, size_t row_bytes) : target_(target), row_bytes_(row_bytes) {
  for (size_t i = 0; i < kChunksInFlight; ++i)
    free_.push_back({std::vector<uint8_t>(kChunkRows * row_bytes), 0});
  // Four chunks are made and one is taken at once for filling, leaving three free.
  filling_ = std::move(free_.back());
  free_.pop_back();
  worker_ = std::thread(&RowPipe::Work, this);
}

RowPipe::~RowPipe() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    aborted_ = true;
  }
  Stop();
}

void RowPipe::Stop() {
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void RowPipe::WriteRow(const uint8_t* row) {
  // filling_ always has room here, because Send swaps it out as soon as it reaches kChunkRows
  // rows.
  std::memcpy(filling_.bytes.data() + filling_.rows * row_bytes_, row, row_bytes_);
  if (++filling_.rows == kChunkRows) Send();
}

void RowPipe::Send() {
  std::unique_lock<std::mutex> lock(mutex_);
  full_.push_back(std::move(filling_));
  changed_.notify_all();
  // Blocks until the worker returns a chunk or records a failure.
  changed_.wait(lock, [this] { return !free_.empty() || error_ != nullptr; });
  if (error_ != nullptr) std::rethrow_exception(error_);
  filling_ = std::move(free_.back());
  free_.pop_back();
  filling_.rows = 0;
}

void RowPipe::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A partial last chunk, for example 10 rows of a 42-row page, is queued too.
    if (filling_.rows > 0) full_.push_back(std::move(filling_));
    done_ = true;
  }
  Stop();
  // After the join the worker is gone, so error_ is read without the lock.
  if (error_ != nullptr) std::rethrow_exception(error_);
}

void RowPipe::Work() {
  for (;;) {
    Chunk chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return aborted_ || done_ || !full_.empty(); });
      // On done_ the worker drains full_ and returns only once it is empty; aborted_ drops
      // whatever is still queued.
      if (aborted_ || full_.empty()) return;
      chunk = std::move(full_.front());
      full_.pop_front();
    }
    try {
      // Rows are written outside the lock, so the caller can keep filling the next chunk
      // meanwhile.
      for (size_t r = 0; r < chunk.rows; ++r) target_.WriteRow(chunk.bytes.data() + r * row_bytes_);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(chunk));
    changed_.notify_all();
  }
}

}  // namespace halcyra::converter
