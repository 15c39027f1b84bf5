#pragma once

#include <QString>

// Every web address the program knows by heart, in one place.
namespace Addresses {

// The maker's web site (help and about dialogs).
inline const QString makerSite = QStringLiteral("https://www.zeitlotse.de/");
inline const QString makerSiteName = QStringLiteral("zeitlotse.de");
inline const QString makerSoftwarePage = QStringLiteral("https://www.zeitlotse.de/software/");

// The portal presets of the event data dialog, each a base address ending in "/".
inline const QString portalTwSportsoft = QStringLiteral("https://online.tw-sportsoft.de/");
inline const QString portalDmsb = QStringLiteral("https://online.dmsb.de/");
inline const QString portalAdac = QStringLiteral("https://online.adac-motorsport.de/");

// The worked example of the help text: an event on the TW-Sportsoft portal.
inline const QString exampleEventDirectory = QStringLiteral("rallye-musterstadt-2026");
inline const QString exampleEventAddress =
    portalTwSportsoft + exampleEventDirectory + QStringLiteral("/");

} // namespace Addresses
