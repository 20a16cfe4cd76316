#pragma once

#include <cstdint>

namespace halcyra::converter {

// Takes the output page one row at a time, top to bottom.
class RowWriter {
 public:
  virtual ~RowWriter() = default;
  virtual void WriteRow(const uint8_t* row) = 0;
};

}  // namespace halcyra::converter
