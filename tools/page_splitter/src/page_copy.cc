#include "page_copy.h"

#include "neighbour_file/platform_file.h"
#include "page_output.h"
#include "pixel_copy.h"
#include "split_error.h"
#include "tag_copy.h"
#include "tiff_layout/byte_source.h"
#include "tiff_layout/raw_directory.h"
#include "tiff_layout/strip_layout.h"

namespace halcyra::splitter {
namespace {

void ReadPageDirectory(const InputPage& in) {
  if (!TIFFSetSubDirectory(in.tif, in.directory_offset)) {
    throw SplitError(in.messages->Reason("cannot read the page's directory"));
  }
}

// The offsets of the page's EXIF and GPS directories that libtiff can read; 0 for none.
struct MetadataDirectories {
  uint64_t exif = 0;
  uint64_t gps = 0;
};

MetadataDirectories ProbeMetadataDirectories(const InputPage& in) {
  MetadataDirectories found;
  TIFFGetField(in.tif, TIFFTAG_EXIFIFD, &found.exif);
  TIFFGetField(in.tif, TIFFTAG_GPSIFD, &found.gps);
  if (found.exif == 0 && found.gps == 0) return found;
  // A damaged EXIF or GPS directory is left out rather than failing the page.
  if (found.exif != 0 && !TIFFReadEXIFDirectory(in.tif, found.exif)) found.exif = 0;
  if (found.gps != 0 && !TIFFReadGPSDirectory(in.tif, found.gps)) found.gps = 0;
  ReadPageDirectory(in);
  return found;
}

const char* OutputMode(TIFF* in) {
  // Raw samples keep their byte order, so the page file takes the input's.
  if (TIFFIsBigTIFF(in)) return TIFFIsBigEndian(in) ? "w8b" : "w8l";
  return TIFFIsBigEndian(in) ? "wb" : "wl";
}

uint64_t WriteMetadataDirectory(const InputPage& in, uint64_t offset, bool gps, PageOutput* out) {
  const int read =
      gps ? TIFFReadGPSDirectory(in.tif, offset) : TIFFReadEXIFDirectory(in.tif, offset);
  if (!read) throw SplitError(in.messages->Reason("cannot read the page's metadata directory"));
  // libtiff 4.5 starts a custom directory without freeing the values of the one before.
  TIFFFreeDirectory(out->tif());
  const int created =
      gps ? TIFFCreateGPSDirectory(out->tif()) : TIFFCreateEXIFDirectory(out->tif());
  if (created != 0) out->Fail("cannot create a metadata directory");
  CopyCustomDirectoryTags(in.tif, out->tif());
  out->ClearMessages();  // a value the page file refuses is dropped, not fatal
  uint64_t written = 0;
  if (!TIFFWriteCustomDirectory(out->tif(), &written)) {
    out->Fail("cannot write a metadata directory");
  }
  return written;
}

// Where the page's pixels are, repaired as the page converter repairs them; a layout beyond
// repair fails the page.
tiff_layout::PageLayout ResolvePageLayout(const InputPage& in) {
  const tiff_layout::LibtiffByteSource bytes(in.tif, in.file_size);
  const tiff_layout::RawDirectory raw(bytes, in.tif);
  try {
    tiff_layout::PageLayout layout = tiff_layout::ResolveLayout(
        raw, tiff_layout::GeometryOf(in.tif, raw, bytes, in.messages->damage_watch()),
        in.file_size);
    // Decoding a strip to see its height may make libtiff complain; that explains no later
    // failure.
    in.messages->Clear();
    return layout;
  } catch (const tiff_layout::LayoutError& error) {
    throw SplitError(error.what());
  }
}

}  // namespace

bool LinkSoundPage(const InputPage& in, const std::string& input, const std::string& path) {
  ReadPageDirectory(in);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(in.tif, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_OJPEG) return false;
  try {
    if (ResolvePageLayout(in).repaired()) return false;
  } catch (const SplitError&) {
    return false;  // the copy names the reason
  }
  return neighbour_file::MakeSecondName(input.c_str(), path.c_str());
}

void CopyPage(const InputPage& in, const std::string& path) {
  ReadPageDirectory(in);
  const MetadataDirectories metadata = ProbeMetadataDirectories(in);
  // What libtiff said about the directory and its metadata is no reason for a later failure: its
  // complaints about the strip table are answered by resolving the layout from the raw directory.
  in.messages->Clear();
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(in.tif, TIFFTAG_COMPRESSION, &compression);
  // libtiff reads old-style JPEG but cannot write it, not even raw.
  const bool decoded = compression == COMPRESSION_OJPEG;
  // libtiff's own strip table may be padded, cut or chopped; the page file gets the real one.
  tiff_layout::PageLayout layout;
  if (!decoded) layout = ResolvePageLayout(in);

  PageOutput out(path, OutputMode(in.tif));
  if (!decoded) {
    CopyLayoutTags(in.tif, out.tif());
    // A sound page is copied by libtiff's table, which may have chopped one big uncompressed
    // strip into smaller ones.
    if (layout.repaired() && !layout.tiled) {
      TIFFSetField(out.tif(), TIFFTAG_ROWSPERSTRIP, layout.rows_per_strip);
    }
  }
  CopyDescriptiveTags(in.tif, out.tif(), decoded);
  // Placeholders, so that the directory keeps its size when the real offsets are set below.
  if (metadata.exif != 0) TIFFSetField(out.tif(), TIFFTAG_EXIFIFD, uint64_t{0});
  if (metadata.gps != 0) TIFFSetField(out.tif(), TIFFTAG_GPSIFD, uint64_t{0});
  out.ClearMessages();  // a tag the page file cannot hold is dropped, not fatal
  if (decoded) {
    CopyDecodedData(in.tif, *in.messages, &out);
  } else {
    CopyRawData(in.tif, layout, in.file_size, &out);
  }
  if (!TIFFWriteDirectory(out.tif())) out.Fail("cannot write the page's directory");

  if (metadata.exif != 0 || metadata.gps != 0) {
    const uint64_t exif =
        metadata.exif != 0 ? WriteMetadataDirectory(in, metadata.exif, false, &out) : 0;
    const uint64_t gps =
        metadata.gps != 0 ? WriteMetadataDirectory(in, metadata.gps, true, &out) : 0;
    // Back to the page's directory, now with the real offsets.
    if (!TIFFSetDirectory(out.tif(), 0)) out.Fail("cannot reopen the page's directory");
    if (exif != 0) TIFFSetField(out.tif(), TIFFTAG_EXIFIFD, exif);
    if (gps != 0) TIFFSetField(out.tif(), TIFFTAG_GPSIFD, gps);
    if (!TIFFWriteDirectory(out.tif())) out.Fail("cannot write the page's directory");
  }
  out.Commit();
}

}  // namespace halcyra::splitter
