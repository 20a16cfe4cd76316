#pragma once

#include <QString>

namespace halcyra::product {

inline const QString kProductName = QStringLiteral("Halcyra Software");
// Settings: organization (application name of the store) and section.
inline const QString kSettingsOrganization = QStringLiteral("Quenfield");
inline const QString kSettingsSection = kProductName;

inline const QString kSupportEmail = QStringLiteral("support@halcyra.example");
inline const QString kWebSite = QStringLiteral("https://www.halcyra.example/");

// The title of every message box that names none of its own: the product name cut at its last
// blank, at least once, and again while longer than 40 characters.
inline QString MakeApplicationTitle(const QString& product_name) {
  QString title = product_name;
  do {
    const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
    if (blank < 0) break;
    title.truncate(blank);
  } while (title.size() > 40);
  return title;
}

}  // namespace halcyra::product
