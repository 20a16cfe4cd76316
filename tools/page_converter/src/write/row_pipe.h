#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "write/row_writer.h"

namespace halcyra::converter {

// Hands rows to another RowWriter (the JPEG encoder) on a second thread, so
// that decoding the next strip overlaps encoding the last one. Rows travel
// in chunks through a short queue: memory stays a few chunks, not a page.
class RowPipe : public RowWriter {
 public:
  RowPipe(RowWriter& target, size_t row_bytes);
  ~RowPipe() override;  // stops the worker; rows not yet written are dropped
  RowPipe(const RowPipe&) = delete;
  RowPipe& operator=(const RowPipe&) = delete;

  void WriteRow(const uint8_t* row) override;
  // Waits until every row is written; rethrows the target's error, if any.
  void Finish();

 private:
  struct Chunk {
    std::vector<uint8_t> bytes;
    size_t rows = 0;
  };

  void Send();
  void Work();
  void Stop();

  RowWriter& target_;
  const size_t row_bytes_;
  Chunk filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> full_;
  std::vector<Chunk> free_;
  bool done_ = false;     // no more rows will come
  bool aborted_ = false;  // stop at once
  std::exception_ptr error_;
  std::thread worker_;
};

}  // namespace halcyra::converter
