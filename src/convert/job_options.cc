#include "convert/job_options.h"

#include "app/settings_store.h"
#include "sys/runtime_error.h"

namespace halcyra {

std::optional<ExistingJpeg> ExistingJpegOf(const QString& word) {
  if (word == QLatin1String("replace")) return ExistingJpeg::kReplace;
  if (word == QLatin1String("skip")) return ExistingJpeg::kSkip;
  if (word == QLatin1String("rename")) return ExistingJpeg::kKeepBoth;
  return std::nullopt;
}

QString WordOf(ExistingJpeg choice) {
  switch (choice) {
    case ExistingJpeg::kSkip:
      return QStringLiteral("skip");
    case ExistingJpeg::kKeepBoth:
      return QStringLiteral("rename");
    case ExistingJpeg::kReplace:
      break;
  }
  return QStringLiteral("replace");
}

int StoredToolRunCap(const SettingsStore& settings) {
  bool whole = false;
  const int cap = settings.Read(kMaxToolRunsKey, QString()).trimmed().toInt(&whole);
  return whole && cap >= 1 ? cap : 0;
}

JobOptions ReadJobOptions(const SettingsStore& settings) {
  JobOptions options;
  try {
    options.keep_sub_folders = ToBoolean(settings.Read(kKeepSubFoldersKey, FromBoolean(false)));
  } catch (const RuntimeError&) {
    options.keep_sub_folders = false;
  }
  options.existing = ExistingJpegOf(settings.Read(kExistingJpegKey, QString()).trimmed().toLower())
                         .value_or(ExistingJpeg::kReplace);
  options.max_tool_runs = StoredToolRunCap(settings);
  return options;
}

void WriteJobOptions(SettingsStore& settings, const JobOptions& options) {
  settings.Write(kKeepSubFoldersKey, FromBoolean(options.keep_sub_folders));
  settings.Write(kExistingJpegKey, WordOf(options.existing));
}

}  // namespace halcyra
