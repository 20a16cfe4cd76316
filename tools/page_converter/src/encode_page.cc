#include "encode_page.h"

#include <memory>
#include <string>
#include <utility>

#include "convert_error.h"
#include "metadata/metadata_read.h"
#include "metadata/metadata_segments.h"
#include "pixels/cmyk_to_rgb.h"
#include "pixels/orientation.h"
#include "pixels/stretch.h"
#include "read/direct_source.h"
#include "read/page_info.h"
#include "read/rgba_source.h"
#include "write/row_pipe.h"

namespace halcyra::converter {
namespace {

// Pages this big decode on one thread and encode on another. Smaller ones are not worth a thread:
// the job keeps every core busy with pages of their own, and a thread per page costs a small
// page about a fifth more.
constexpr uint64_t kPipedPageBytes = 16u << 20;

std::unique_ptr<RowSource> MakeSource(const TiffFile& file, const PageInfo& page) {
  if (page.use_rgba) return std::make_unique<RgbaSource>(file, page);
  SampleLayout layout{page.bits, page.sample_format, 0.0, 1.0};
  ChooseSampleRange(file, page, &layout);
  return std::make_unique<DirectSource>(file, page, layout);
}

StretchPlan PlanFor(const PageInfo& page) {
  uint32_t width = page.width;
  uint32_t height = page.height;
  Density density = page.density;
  // The resolutions are the stored page's; the plan is for the upright one.
  if (Transposes(page.orientation)) {
    std::swap(width, height);
    std::swap(density.x, density.y);
    std::swap(density.exact_x, density.exact_y);
  }
  const bool bilevel = page.bits == 1 && page.out_components == 1;
  return PlanStretch(width, height, density, bilevel);
}

JpegSettings SettingsFor(const PageInfo& page, const StretchPlan& plan,
                         const PageMetadata& metadata, int quality, std::string* warning) {
  JpegSettings settings;
  settings.width = plan.out_width;
  settings.height = plan.out_height;
  settings.density = plan.density;
  settings.components = page.out_components;
  settings.quality = quality;
  // A CMYK profile was used for the conversion; it does not describe the output.
  if (ProfileMatches(page.icc, page.out_components)) settings.icc = page.icc;
  std::string lost;
  settings.markers =
      MetadataSegments(metadata, settings.width, settings.height, settings.density, &lost);
  if (!lost.empty() && warning != nullptr)
    *warning = "the page's EXIF, XMP and IPTC were not kept: " + lost;
  return settings;
}

void Encode(const TiffFile& file, const PageInfo& page, const PageMetadata& metadata, int quality,
            JpegSink& sink, std::string* warning) {
  const StretchPlan plan = PlanFor(page);
  std::unique_ptr<RowSource> source = MakeSource(file, page);
  const JpegSettings settings = SettingsFor(page, plan, metadata, quality, warning);
  sink.Start(settings);
  const auto write = [&](RowWriter& target) {
    if (plan.axis == StretchPlan::Axis::kNone) {
      WriteOriented(*source, page, target);
    } else {
      StretchWriter stretch(plan, page.out_components, target);
      WriteOriented(*source, page, stretch);
    }
  };
  const uint64_t page_bytes =
      uint64_t{settings.width} * settings.height * static_cast<uint64_t>(settings.components);
  if (page_bytes >= kPipedPageBytes) {
    // Encoding runs on a second thread while this one decodes.
    RowPipe pipe(sink, size_t{settings.width} * settings.components);
    write(pipe);
    pipe.Finish();
  } else {
    write(sink);
  }
  sink.Finish();
}

}  // namespace

void EncodePage(const TiffFile& file, int quality, JpegSink& sink, std::string* warning) {
  // First: reading the metadata's sub-directories re-reads the page's
  // directory, which would undo what ReadPageInfo sets on it.
  const PageMetadata metadata = ReadPageMetadata(file);
  const PageInfo page = ReadPageInfo(file);
  try {
    Encode(file, page, metadata, quality, sink, warning);
  } catch (const ConvertError& error) {
    // libtiff's complaint about a short read hides the simpler truth.
    if (DataRunsPastEnd(file))
      throw ConvertError("truncated: the page's data runs past the end of the file");
    throw;
  }
}

}  // namespace halcyra::converter
