#pragma once

#include <QSettings>
#include <QString>

namespace halcyra {

// The per-user store of the options: one text value per key, written the moment it changes.
class SettingsStore {
 public:
  // The store of the product in the user's configuration folder: the organization plays the
  // application name, the QSettings application the section.
  SettingsStore();
  // A store in the given file (an INI file on every platform); tests and the command line use
  // this to stay away from the user's real settings.
  explicit SettingsStore(const QString& file_name);

  // The stored text, or `default_value` when the key was never written.
  QString Read(const QString& key, const QString& default_value) const;
  void Write(const QString& key, const QString& value);

  QString FileName() const { return settings_.fileName(); }

 private:
  mutable QSettings settings_;
};

// Conversions of stored texts. Both raise "Type mismatch" (13) for a text that is no number;
// the integer one raises "Overflow" (6) outside the 32-bit range and rounds to the nearest
// integer (halves to even).
int ToInteger32(const QString& text);
bool ToBoolean(const QString& text);
// The stored forms.
inline QString FromBoolean(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace halcyra
