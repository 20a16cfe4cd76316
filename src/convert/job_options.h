#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace halcyra {

class SettingsStore;

// The settings keys of the job's options.
inline const QString kKeepSubFoldersKey = QStringLiteral("KeepSubFolders");
inline const QString kExistingJpegKey = QStringLiteral("ExistingJpeg");
// The setting that caps how many tool runs a job has going at once (at most one per core).
inline const QString kMaxToolRunsKey = QStringLiteral("MaxToolRuns");
inline const QString kResizeKey = QStringLiteral("Resize");
inline const QString kEnlargeKey = QStringLiteral("Enlarge");
inline const QString kSubsamplingKey = QStringLiteral("Subsampling");
inline const QString kProgressiveKey = QStringLiteral("Progressive");
inline const QString kMaxSizeKey = QStringLiteral("MaxSizeKB");
inline const QString kKeepDateKey = QStringLiteral("KeepDate");

// The cap the settings hold, a whole number from 1; 0 when there is none (one run per core).
int StoredToolRunCap(const SettingsStore& settings);

// What a run does with a JPEG that is already where its output goes.
enum class ExistingJpeg {
  kReplace,   // the new JPEG replaces it
  kSkip,      // an input whose every page's JPEG exists is not converted
  kKeepBoth,  // the new JPEG takes the next free "name (n).jpg"
};

// The stored and command-line words: "replace", "skip", "rename"; none for another word.
std::optional<ExistingJpeg> ExistingJpegOf(const QString& word);
QString WordOf(ExistingJpeg choice);

// A resize as the user writes it: "1600" (the longest side at most 1600 pixels), "800x600"
// (within 800 x 600), "50%"; sides 1..65535, percent 1..10000. Returns it as the page converter
// takes it, or "" when it is none of these.
QString ResizeOf(const QString& text);
// Whether the resize can only make a page bigger (a percent over 100).
bool ResizeOnlyEnlarges(const QString& resize);

// How colour pages' chroma is sampled: "420" (half each way, the JPEG's usual), "422", "444"
// (full), "auto" (444 at quality 90 and above, else 420).
bool IsSubsamplingWord(const QString& word);
inline const QString kStandardSubsampling = QStringLiteral("420");

// The options of a run. The window reads them from the settings (what is missing or unreadable
// counts as off, "replace" and no cap); the command line builds them and hands them to the job.
struct JobOptions {
  // With one output folder, an input found below a folder that was added goes to the same
  // sub-folder of the output folder.
  bool keep_sub_folders = false;
  ExistingJpeg existing = ExistingJpeg::kReplace;
  // At most this many tool runs at once, and never more than one per core; 0: one per core.
  int max_tool_runs = 0;
  // How each page is encoded; the defaults give the JPEGs as they always were.
  QString resize;        // ResizeOf's form; "" keeps the size
  bool enlarge = false;  // a resize may make a page bigger
  QString subsampling = kStandardSubsampling;
  bool progressive = false;
  int max_size_kb = 0;  // each JPEG at most this many KB (1024 bytes); 0: no cap
  // Each JPEG gets its original's modification time.
  bool keep_date = false;
};
// The page converter's arguments for the encoding options, none for the defaults.
QStringList ConverterArguments(const JobOptions& options);
JobOptions ReadJobOptions(const SettingsStore& settings);
void WriteJobOptions(SettingsStore& settings, const JobOptions& options);

}  // namespace halcyra
