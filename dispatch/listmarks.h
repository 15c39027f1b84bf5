#pragma once

#include <QString>
#include <Qt>

class QListWidgetItem;

// How the entries of the clock time and sent times lists show the fate of their record, as the
// ledger's views draw them. The roles only mirror the ledger for those who look at the lists
// (tests, the scripted timekeeper); no decision of the window reads them.
constexpr int RecordIdRole = Qt::UserRole + 1;
// A clock time held back (refused by the portal, or of an earlier day): red, with the reason.
constexpr int HeldRole = Qt::UserRole + 2;
// A clock time whose record is damaged (a wrong checksum, cut short, two times in one line): red,
// shown but never sent.
constexpr int ChecksumWrongRole = Qt::UserRole + 10;

bool isInFlight(const QListWidgetItem *item);
bool isHeld(const QListWidgetItem *item);

// A tool tip that shows outside text as the text it is, never as HTML.
QString plainToolTip(const QString &text);
// A sent times entry whose record the portal did not store.
void markNotStored(QListWidgetItem *item, const QString &message);
