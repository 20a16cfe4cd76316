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

JpegSettings SettingsFor(const PageInfo& page, uint32_t width, uint32_t height,
                         const Density& density, const PageMetadata& metadata,
                         const EncodeOptions& options, std::string* warning) {
  JpegSettings settings;
  settings.width = width;
  settings.height = height;
  settings.density = density;
  settings.components = page.out_components;
  settings.quality = options.quality;
  settings.subsampling = options.subsampling;
  settings.progressive = options.progressive;
  // A file under a cap gets the most picture for its bytes.
  settings.optimize_coding = options.max_bytes > 0;
  // A CMYK profile was used for the conversion; it does not describe the output.
  if (ProfileMatches(page.icc, page.out_components)) settings.icc = page.icc;
  std::string lost;
  settings.markers =
      MetadataSegments(metadata, settings.width, settings.height, settings.density, &lost);
  if (!lost.empty() && warning != nullptr)
    *warning = "the page's EXIF, XMP and IPTC were not kept: " + lost;
  return settings;
}

// The page's rows as they go to the encoder: upright, stretched, resized.
class PagePlan {
 public:
  PagePlan(const TiffFile& file, const PageInfo& page, const PageMetadata& metadata,
           const EncodeOptions& options, std::string* warning)
      : file_(file), page_(page), stretch_(PlanFor(page)) {
    const bool bilevel = page.bits == 1 && page.out_components == 1;
    resize_ = PlanResize(stretch_.out_width, stretch_.out_height, stretch_.density, bilevel,
                         options.resize);
    settings_ = SettingsFor(page, resize_.out_width, resize_.out_height, resize_.density, metadata,
                            options, warning);
  }
  const JpegSettings& settings() const { return settings_; }

  // Decodes the page into `target`, one row at a time.
  void Write(RowWriter& target) {
    std::unique_ptr<RowSource> source = MakeSource(file_, page_);
    std::unique_ptr<ResizeWriter> resize;
    RowWriter* into = &target;
    if (resize_.active) {
      resize = std::make_unique<ResizeWriter>(resize_, page_.out_components, target);
      into = resize.get();
    }
    if (stretch_.axis == StretchPlan::Axis::kNone) {
      WriteOriented(*source, page_, *into);
    } else {
      StretchWriter stretch(stretch_, page_.out_components, *into);
      WriteOriented(*source, page_, stretch);
    }
  }
  // Bytes of the page as decoded (before any resize).
  uint64_t decoded_bytes() const {
    return uint64_t{stretch_.out_width} * stretch_.out_height *
           static_cast<uint64_t>(page_.out_components);
  }

 private:
  const TiffFile& file_;
  const PageInfo& page_;
  StretchPlan stretch_;
  ResizePlan resize_;
  JpegSettings settings_;
};

void Encode(const TiffFile& file, const PageInfo& page, const PageMetadata& metadata,
            const EncodeOptions& options, JpegSink& sink, std::string* warning) {
  PagePlan plan(file, page, metadata, options, warning);
  const JpegSettings& settings = plan.settings();
  sink.Start(settings);
  if (plan.decoded_bytes() >= kPipedPageBytes) {
    // Encoding runs on a second thread while this one decodes.
    RowPipe pipe(sink, size_t{settings.width} * settings.components);
    plan.Write(pipe);
    pipe.Finish();
  } else {
    plan.Write(sink);
  }
  sink.Finish();
}

// The final rows of a page, held to be encoded more than once.
class HeldRows : public RowWriter {
 public:
  explicit HeldRows(size_t row_bytes) : row_bytes_(row_bytes) {}
  void WriteRow(const uint8_t* row) override { bytes_.insert(bytes_.end(), row, row + row_bytes_); }
  void WriteTo(RowWriter& sink) const {
    for (size_t at = 0; at + row_bytes_ <= bytes_.size(); at += row_bytes_) {
      sink.WriteRow(bytes_.data() + at);
    }
  }

 private:
  size_t row_bytes_;
  std::vector<uint8_t> bytes_;
};

template <typename Step>
void ExplainingTruncation(const TiffFile& file, const Step& step) {
  try {
    step();
  } catch (const ConvertError& error) {
    // libtiff's complaint about a short read hides the simpler truth.
    if (DataRunsPastEnd(file))
      throw ConvertError("truncated: the page's data runs past the end of the file");
    throw;
  }
}

}  // namespace

void EncodePage(const TiffFile& file, int quality, JpegSink& sink, std::string* warning) {
  EncodeOptions options;
  options.quality = quality;
  EncodePage(file, options, sink, warning);
}

void EncodePage(const TiffFile& file, const EncodeOptions& options, JpegSink& sink,
                std::string* warning) {
  // First: reading the metadata's sub-directories re-reads the page's
  // directory, which would undo what ReadPageInfo sets on it.
  const PageMetadata metadata = ReadPageMetadata(file);
  const PageInfo page = ReadPageInfo(file);
  EncodeOptions uncapped = options;
  uncapped.max_bytes = 0;
  ExplainingTruncation(file, [&] { Encode(file, page, metadata, uncapped, sink, warning); });
}

CappedJpeg EncodePageCapped(const TiffFile& file, const EncodeOptions& options,
                            std::string* warning) {
  const PageMetadata metadata = ReadPageMetadata(file);
  const PageInfo page = ReadPageInfo(file);
  PagePlan plan(file, page, metadata, options, warning);
  JpegSettings settings = plan.settings();
  HeldRows rows(size_t{settings.width} * settings.components);
  ExplainingTruncation(file, [&] { plan.Write(rows); });

  CappedJpeg result;
  const auto encode = [&](int quality) {
    settings.quality = quality;
    JpegSink sink(nullptr);
    sink.Start(settings);
    rows.WriteTo(sink);
    sink.Finish();
    ++result.encodes;
    return sink.memory_output();
  };
  const auto fits = [&](const std::vector<uint8_t>& bytes) {
    return bytes.size() <= options.max_bytes;
  };
  std::vector<uint8_t> bytes = encode(options.quality);
  if (fits(bytes)) {
    result.bytes = std::move(bytes);
    result.quality = options.quality;
    return result;
  }
  if (options.quality == 1) result.bytes = std::move(bytes);
  // The highest quality below that fits; the size grows with the quality.
  int low = 1, high = options.quality - 1;
  while (low <= high) {
    const int middle = (low + high + 1) / 2;
    bytes = encode(middle);
    if (fits(bytes)) {
      result.bytes = std::move(bytes);
      result.quality = middle;
      low = middle + 1;
    } else {
      if (middle == 1) result.bytes = std::move(bytes);
      high = middle - 1;
    }
  }
  if (result.quality == 0) {
    // Nothing fits: delivered at quality 1 all the same, and said.
    if (result.bytes.empty()) result.bytes = encode(1);
    result.quality = 1;
    result.over = true;
  }
  return result;
}

}  // namespace halcyra::converter
