#pragma once

#include <filesystem>
#include <optional>

#include "page_verdict.h"

namespace halcyra::pipeline::testing {

// Runs `input` through the real tools as the conversion job does: `page_splitter INPUT PREFIX`
// into `work`, then `nconvert -q QUALITY -out jpeg PAGE` on every page file, and judges every
// page (see JudgeDelivered; `truth` as there, the converter alone run as the job runs it).
PipelineReport RunPipeline(const std::filesystem::path& input,
                           const std::optional<std::filesystem::path>& truth, int quality,
                           const std::filesystem::path& work);

}  // namespace halcyra::pipeline::testing
