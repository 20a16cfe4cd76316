#include "app/settings_store.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "app/product.h"
#include "sys/runtime_error.h"

namespace halcyra {
namespace {

std::optional<double> ParseNumber(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, product::kSettingsOrganization,
                product::kSettingsSection) {}

// A file of its own on every platform (the native format is the registry on Windows, where a
// file name is no key and every write would be dropped).
SettingsStore::SettingsStore(const QString& file_name)
    : settings_(file_name, QSettings::IniFormat) {}

QString SettingsStore::Read(const QString& key, const QString& default_value) const {
  settings_.sync();  // another running copy may have written since
  const QVariant value = settings_.value(key);
  return value.isValid() ? value.toString() : default_value;
}

void SettingsStore::Write(const QString& key, const QString& value) {
  settings_.setValue(key, value);
  settings_.sync();
}

int ToInteger32(const QString& text) {
  const std::optional<double> value = ParseNumber(text);
  if (!value) throw RuntimeError(kTypeMismatch);
  const double rounded = std::nearbyint(*value);
  if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) {
    throw RuntimeError(kOverflow);
  }
  return static_cast<int>(rounded);
}

bool ToBoolean(const QString& text) {
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  const std::optional<double> value = ParseNumber(text);
  if (!value) throw RuntimeError(kTypeMismatch);
  return *value != 0;
}

}  // namespace halcyra
