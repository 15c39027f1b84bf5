#pragma once

#include <QString>
#include <Qt>

class QListWidget;
class QListWidgetItem;

// How the entries of the clock time and sent times lists show the fate of their record. A
// record's entries carry its id while it is in flight, so the window finds them by id
// wherever they have moved.
constexpr int RecordIdRole = Qt::UserRole + 1;
// A clock time whose record the portal answered without storing it: it waits, red, with the
// portal's message, until the operator frees it by double-click.
constexpr int HeldRole = Qt::UserRole + 2;

// The clock time an entry stands for, by the id the journal knows it under; entries without one
// (a resent failure entry's placeholder) carry none.
constexpr int ClockIdRole = Qt::UserRole + 3;

bool isInFlight(const QListWidgetItem *item);
bool isHeld(const QListWidgetItem *item);

void markInFlight(QListWidgetItem *item, quint64 recordId);
void markHeld(QListWidgetItem *item, const QString &message);
// Takes the in-flight or held look off a clock time that is free to be sent again.
void markFree(QListWidgetItem *item);
// A sent times entry whose record the portal did not store.
void markNotStored(QListWidgetItem *item, const QString &message);

// The entry of `list` that carries this record id, searched from the top, where records in
// flight stand.
QListWidgetItem *findRecordItem(const QListWidget *list, quint64 recordId);
