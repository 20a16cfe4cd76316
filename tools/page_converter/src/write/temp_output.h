#pragma once

#include <cstdio>
#include <filesystem>

#include "neighbour_file/hidden_neighbour.h"

namespace halcyra::converter {

// The output file, written under a temporary name in the same folder and
// renamed into place by Commit, so that a failure never leaves a partial file.
class TempOutput {
 public:
  // Throws ConvertError when the folder cannot be written.
  explicit TempOutput(const std::filesystem::path& final_path);
  ~TempOutput();  // removes the temporary file unless committed
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  FILE* file() const { return file_; }
  void Commit();

 private:
  std::filesystem::path final_path_;
  neighbour_file::HiddenNeighbour temporary_;
  FILE* file_ = nullptr;
};

}  // namespace halcyra::converter
