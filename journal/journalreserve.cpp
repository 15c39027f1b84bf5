/*
 * Keeps a file of fixed size on the disk and removes it on demand to free its room. The held flag
 * follows each attempt, so a failed make or a giveUp leaves it false until make succeeds again.
 */
#include "journal/journalreserve.h"

#include "app/regularfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

QString journalReserveFileName()
{
    return QStringLiteral("zeitlotse.reserve");
}

JournalReserve::JournalReserve(const QString &directory, qint64 bytes)
    : m_path(QDir(directory).filePath(journalReserveFileName())), m_bytes(bytes)
{
}

bool JournalReserve::make()
{
    if (!notARegularFile(m_path).isEmpty()) {
        m_held = false;
        return false;
    }
    // Size alone decides; the content is not read.
    if (QFileInfo(m_path).size() == m_bytes) {
        m_held = true; // kept from an earlier start
        return true;
    }
    QStorageInfo disk(QFileInfo(m_path).absolutePath());
    const qint64 existing = QFileInfo::exists(m_path) ? QFileInfo(m_path).size() : 0;
    // An old file's bytes count as free since opening truncates it: for 4 MiB with 1 MiB left
    // over, 7 MiB must be available.
    if (!disk.isValid() || disk.bytesAvailable() + existing < 2 * m_bytes) {
        m_held = false;
        return false;
    }
    QFile file(m_path);
    // Written, not only sized: a file that is only resized may take no room on the disk at all.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_held = false;
        return false;
    }
    const QByteArray block(64 * 1024, '\0');
    qint64 written = 0;
    while (written < m_bytes) {
        const qint64 piece = qMin(qint64(block.size()), m_bytes - written);
        if (file.write(block.constData(), piece) != piece)
            break;
        written += piece;
    }
    file.close();
    m_held = written == m_bytes;
    // A partial file would take room without serving as a reserve.
    if (!m_held)
        QFile::remove(m_path);
    return m_held;
}

bool JournalReserve::giveUp()
{
    // The file is checked again, as it may have been replaced or removed since make.
    const bool had = m_held && isRegularFile(m_path) && QFile::remove(m_path);
    m_held = false;
    return had;
}
