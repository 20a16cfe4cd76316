/*
 * Moves the job's options between the settings store, the words the command line uses and the page
 * converter's arguments. Reads never fail: an unknown or unreadable value takes its default, and
 * ConverterArguments passes an option only when it differs from that default, so default options
 * give no arguments.
 */
#include "convert/job_options.h"

#include "app/settings_store.h"
#include "sys/runtime_error.h"

namespace halcyra {

// "rename" stands for kKeepBoth; WordOf maps back, so each choice survives a write and a read.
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
  // Text that is not a whole number, 0 and any negative value all read as 0, which means no cap.
  const int cap = settings.Read(kMaxToolRunsKey, QString()).trimmed().toInt(&whole);
  return whole && cap >= 1 ? cap : 0;
}

namespace {

std::optional<int> WholeIn(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  // toInt takes a leading '+', so "+50%" would otherwise pass as 50%; it is refused instead.
  if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+'))) {
    return std::nullopt;
  }
  return value;
}

bool FlagOf(const SettingsStore& settings, const QString& key) {
  // A RuntimeError from ToBoolean is caught, so a stored flag it rejects counts as off and the
  // other options are still read.
  try {
    return ToBoolean(settings.Read(key, FromBoolean(false)));
  } catch (const RuntimeError&) {
    return false;
  }
}

}  // namespace

// Trimmed and lower-cased first, and each number is printed again from its value: " 0800X600 "
// gives "800x600", while three parts, an empty or zero side or a percent of 0 give "".
QString ResizeOf(const QString& text) {
  constexpr int kMaxSide = 65535;
  const QString word = text.trimmed().toLower();
  if (word.endsWith(QLatin1Char('%'))) {
    const auto percent = WholeIn(word.chopped(1), 1, 10000);
    return percent ? QString::number(*percent) + QLatin1Char('%') : QString();
  }
  const QStringList sides = word.split(QLatin1Char('x'));
  if (sides.size() == 1) {
    const auto longest = WholeIn(sides[0], 1, kMaxSide);
    return longest ? QString::number(*longest) : QString();
  }
  if (sides.size() != 2) return {};
  const auto width = WholeIn(sides[0], 1, kMaxSide);
  const auto height = WholeIn(sides[1], 1, kMaxSide);
  if (!width || !height) return {};
  return QStringLiteral("%1x%2").arg(*width).arg(*height);
}

bool ResizeOnlyEnlarges(const QString& resize) {
  // Pixel sizes count as false, since whether they enlarge depends on the page.
  return resize.endsWith(QLatin1Char('%')) && resize.chopped(1).toInt() > 100;
}

bool IsSubsamplingWord(const QString& word) {
  return word == QLatin1String("auto") || word == QLatin1String("444") ||
         word == QLatin1String("422") || word == QLatin1String("420");
}

QStringList ConverterArguments(const JobOptions& options) {
  QStringList arguments;
  if (!options.resize.isEmpty()) {
    arguments << QStringLiteral("-resize") << options.resize;
    if (options.enlarge) arguments << QStringLiteral("-enlarge");
  }
  if (options.subsampling != kStandardSubsampling) {
    arguments << QStringLiteral("-subsampling") << options.subsampling;
  }
  if (options.progressive) arguments << QStringLiteral("-progressive");
  if (options.max_size_kb > 0) {
    arguments << QStringLiteral("-maxsize") << QString::number(options.max_size_kb);
  }
  return arguments;
}

JobOptions ReadJobOptions(const SettingsStore& settings) {
  JobOptions options;
  options.keep_sub_folders = FlagOf(settings, kKeepSubFoldersKey);
  options.existing = ExistingJpegOf(settings.Read(kExistingJpegKey, QString()).trimmed().toLower())
                         .value_or(ExistingJpeg::kReplace);
  options.max_tool_runs = StoredToolRunCap(settings);
  options.resize = ResizeOf(settings.Read(kResizeKey, QString()));
  options.enlarge = FlagOf(settings, kEnlargeKey);
  const QString subsampling = settings.Read(kSubsamplingKey, QString()).trimmed().toLower();
  // An unknown word keeps the default 420 instead of reaching the converter.
  if (IsSubsamplingWord(subsampling)) options.subsampling = subsampling;
  options.progressive = FlagOf(settings, kProgressiveKey);
  // Up to 1 << 30 KB; text out of range or not whole, "+100" included, reads as 0, no cap.
  options.max_size_kb =
      WholeIn(settings.Read(kMaxSizeKey, QString()).trimmed(), 0, 1 << 30).value_or(0);
  options.keep_date = FlagOf(settings, kKeepDateKey);
  return options;
}

// max_tool_runs is not written here; it is only read, through StoredToolRunCap.
void WriteJobOptions(SettingsStore& settings, const JobOptions& options) {
  settings.Write(kKeepSubFoldersKey, FromBoolean(options.keep_sub_folders));
  settings.Write(kExistingJpegKey, WordOf(options.existing));
  settings.Write(kResizeKey, options.resize);
  settings.Write(kEnlargeKey, FromBoolean(options.enlarge));
  settings.Write(kSubsamplingKey, options.subsampling);
  settings.Write(kProgressiveKey, FromBoolean(options.progressive));
  settings.Write(kMaxSizeKey, QString::number(options.max_size_kb));
  settings.Write(kKeepDateKey, FromBoolean(options.keep_date));
}

}  // namespace halcyra
