#include "split_file.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "input_file.h"
#include "neighbour_file/hidden_neighbour.h"
#include "page_copy.h"
#include "page_names.h"
#include "page_space.h"
#include "split_error.h"

namespace halcyra::splitter {
namespace {

void PrintLine(std::FILE* errors, const std::string& who, std::string reason) {
  // libtiff often starts its message with the file name, which the line already begins with.
  const std::string repeated = who + ": ";
  if (reason.rfind(repeated, 0) == 0 && reason.size() > repeated.size()) {
    reason.erase(0, repeated.size());
  }
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(errors, "%s: %s\n", who.c_str(), reason.c_str());
}

// libtiff's own walk of the chain, for files whose raw chain makes no sense to us: libtiff
// reads a first directory the raw walk refuses, such as one that starts inside the header.
std::vector<uint64_t> LibtiffChain(TIFF* tif) {
  std::vector<uint64_t> offsets;
  std::unordered_set<uint64_t> seen;
  while (TIFFReadDirectory(tif)) {
    const uint64_t offset = TIFFCurrentDirOffset(tif);
    if (!seen.insert(offset).second) break;
    offsets.push_back(offset);
  }
  return offsets;
}

// Why the pages cannot be written at all, before any is: too many of them, or more bytes than
// their folder has free (directories may share one strip, so a small input can need many times
// its size). "" when they can.
std::string Refusal(InputFile& file, const std::vector<uint64_t>& offsets,
                    const std::string& prefix) {
  if (offsets.size() > kMaxPages) {
    return "the file holds more than " + std::to_string(kMaxPages) + " pages";
  }
  const std::optional<uint64_t> free_bytes = FreeBytes(neighbour_file::FolderOf(prefix));
  if (!free_bytes) return {};  // the first page's write will say what is wrong
  const uint64_t needed = PageFilesBytes(file, offsets);
  if (FitsWithMargin(needed, *free_bytes)) return {};
  return "its pages need " + Megabytes(needed) + " of temporary space, more than the " +
         Megabytes(*free_bytes) + " free";
}

}  // namespace

int SplitFile(const std::string& input, const std::string& prefix, std::FILE* errors,
              std::FILE* announce) {
  std::unique_ptr<InputFile> file;
  IfdChain chain;
  try {
    file = std::make_unique<InputFile>(input);
    chain = WalkIfdChain(*file);
    if (chain.offsets.empty()) {
      chain.offsets = LibtiffChain(file->tif());
      file->Reopen();
    }
  } catch (const SplitError& error) {
    PrintLine(errors, input, error.what());
    return 1;
  }
  if (chain.offsets.empty()) {
    PrintLine(errors, input, file->messages().Reason("the file holds no page"));
    return 1;
  }

  try {
    if (const std::string refusal = Refusal(*file, chain.offsets, prefix); !refusal.empty()) {
      PrintLine(errors, input, refusal);
      return 1;
    }
  } catch (const SplitError& error) {
    PrintLine(errors, input, error.what());
    return 1;
  }

  bool all_written = true;
  const size_t count = chain.offsets.size();
  if (announce != nullptr) {
    // Before any page: a run that ends early can then be told from one that found fewer pages.
    std::fprintf(announce, "pages %zu\n", count);
    std::fflush(announce);
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t page = i + 1;
    file->messages().Clear();
    std::string failure;
    try {
      const InputPage in = {file->tif(), &file->messages(), file->Size(), chain.offsets[i]};
      const std::string path = PageFileName(prefix, page, count);
      if (count == 1 && chain.break_reason.empty() && LinkSoundPage(in, input, path)) continue;
      file->messages().Clear();
      CopyPage(in, path);
      continue;
    } catch (const SplitError& error) {
      failure = error.what();
    } catch (const std::bad_alloc&) {
      failure = "out of memory";
    }
    all_written = false;
    PrintLine(errors, "page " + std::to_string(page), failure);
    try {
      file->Reopen();
    } catch (const SplitError& error) {
      PrintLine(errors, input, error.what());
      return 1;
    }
  }
  if (!chain.break_reason.empty()) {
    PrintLine(errors, "page " + std::to_string(count + 1), chain.break_reason);
    all_written = false;
  }
  return all_written ? 0 : 1;
}

}  // namespace halcyra::splitter
