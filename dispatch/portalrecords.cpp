#include "dispatch/portalrecords.h"

#include <QFont>
#include <QListWidgetItem>

QString sentTimesEntry(const QString &reducedTimeType, const QString &startNumber,
                       const QString &clockLine)
{
    return reducedTimeType.left(1) + QStringLiteral(" | ") + startNumber + QStringLiteral(" | ") +
           clockLine;
}

QString failureEntry(const PortalRecord &record)
{
    return QStringList{record.stage, record.timeType, record.startNumber, record.clockLine}.join(
        QLatin1Char('|'));
}

void PortalRecords::markInFlight(QListWidgetItem *item, quint64 id)
{
    if (!item)
        return;
    item->setData(IdRole, id);
    QFont font = item->font();
    font.setItalic(true);
    item->setFont(font);
    item->setForeground(QBrush(Qt::darkGray));
}

void markFree(QListWidgetItem *item)
{
    if (!item)
        return;
    item->setData(PortalRecords::IdRole, QVariant());
    QFont font = item->font();
    font.setItalic(false);
    item->setFont(font);
    item->setData(Qt::ForegroundRole, QVariant());
}

quint64 PortalRecords::add(const PortalRecord &record)
{
    const quint64 id = m_nextId++;
    m_records.insert(id, record);
    markInFlight(record.clockItem, id);
    if (record.sentItem)
        record.sentItem->setData(IdRole, id);
    return id;
}

std::optional<PortalRecord> PortalRecords::take(quint64 id)
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return std::nullopt;
    PortalRecord record = found.value();
    m_records.erase(found);
    // Its sent times entry is an ordinary entry from now on.
    if (record.sentItem)
        record.sentItem->setData(IdRole, QVariant());
    return record;
}

bool PortalRecords::isInFlight(const QListWidgetItem *item)
{
    return item && item->data(IdRole).isValid();
}

void PortalRecords::replaceItem(QListWidgetItem *original, QListWidgetItem *replacement)
{
    const QVariant id = original->data(IdRole);
    const auto found = m_records.find(id.toULongLong());
    if (!id.isValid() || found == m_records.end())
        return;
    if (found->clockItem == original) {
        found->clockItem = replacement;
        markInFlight(replacement, found.key());
    }
}

void PortalRecords::forgetItem(QListWidgetItem *item)
{
    const QVariant id = item->data(IdRole);
    const auto found = m_records.find(id.toULongLong());
    if (!id.isValid() || found == m_records.end())
        return;
    if (found->clockItem == item)
        found->clockItem = nullptr;
    if (found->sentItem == item)
        found->sentItem = nullptr;
}
