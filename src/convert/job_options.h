#pragma once

#include <QString>
#include <optional>

namespace halcyra {

class SettingsStore;

// The settings keys of the job's options.
inline const QString kKeepSubFoldersKey = QStringLiteral("KeepSubFolders");
inline const QString kExistingJpegKey = QStringLiteral("ExistingJpeg");
// The setting that caps how many tool runs a job has going at once (at most one per core).
inline const QString kMaxToolRunsKey = QStringLiteral("MaxToolRuns");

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

// The options of a run. The window reads them from the settings (what is missing or unreadable
// counts as off, "replace" and no cap); the command line builds them and hands them to the job.
struct JobOptions {
  // With one output folder, an input found below a folder that was added goes to the same
  // sub-folder of the output folder.
  bool keep_sub_folders = false;
  ExistingJpeg existing = ExistingJpeg::kReplace;
  // At most this many tool runs at once, and never more than one per core; 0: one per core.
  int max_tool_runs = 0;
};
JobOptions ReadJobOptions(const SettingsStore& settings);
void WriteJobOptions(SettingsStore& settings, const JobOptions& options);

}  // namespace halcyra
