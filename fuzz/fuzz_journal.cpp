// Reading a journal: whatever the file holds, recovery finishes, and the journal it starts
// afresh from the open state reads back undamaged, with the same open state.
#include "journal/journalrecovery.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC);

    const RecoveredJournal state = recoverJournal(content);
    const QByteArray fresh = freshJournal(state, at);
    const RecoveredJournal again = recoverJournal(fresh);
    if (again.damage.isDamaged() || again.unansweredRecords != 0 ||
        again.clockTimes.size() != state.clockTimes.size() ||
        again.failures.size() != state.failures.size() ||
        again.highestClockId != state.highestClockId ||
        again.highestRecordId != state.highestRecordId || freshJournal(again, at) != fresh)
        abort();
    return 0;
}
