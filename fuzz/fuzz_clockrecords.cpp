// Cutting the clock's bytes into clock lines: whatever arrives and however it is split into
// reads, every CR ends exactly one record, the lines are those of the whole stream, no record
// outgrows its limit, a record carrying its right checksum is never flagged, and after a lost
// line nothing from before is joined to what comes next.
#include "clock/clockrecords.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

bool sameLines(const QVector<ClockLine> &a, const QVector<ClockLine> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || a[i].checksumWrong != b[i].checksumWrong ||
            a[i].record != b[i].record)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte chooses the size of the reads, the second after which reads the line
    // falls quiet long enough for a pending CR to end its record.
    const int readSize = 1 + data[0] % 17;
    const int quietEvery = 1 + data[1] % 8;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), int(size - 2));
    const int recordEnds = bytes.count('\r');

    ClockRecordCutter whole;
    QVector<ClockLine> linesAtOnce = whole.append(bytes);
    linesAtOnce += whole.flushPendingCr();

    ClockRecordCutter pieces;
    QVector<ClockLine> linesInPieces;
    ClockRecordCutter quietPieces;
    int linesWithQuiet = 0;
    for (int at = 0, read = 1; at < bytes.size(); at += readSize, ++read) {
        linesInPieces += pieces.append(bytes.mid(at, readSize));
        linesWithQuiet += quietPieces.append(bytes.mid(at, readSize)).size();
        if (read % quietEvery == 0)
            linesWithQuiet += quietPieces.flushPendingCr().size();
        check(pieces.pending().size() <= MaxRecordBytes + 1);
    }
    linesInPieces += pieces.flushPendingCr();
    linesWithQuiet += quietPieces.flushPendingCr().size();

    check(linesAtOnce.size() == recordEnds);
    check(sameLines(linesAtOnce, linesInPieces));
    check(linesWithQuiet == recordEnds);
    for (const ClockLine &line : linesAtOnce)
        check(line.record.size() <= MaxRecordBytes + 2 && line.text.size() <= MaxRecordBytes);

    // The line lost after some reads: a record on its way ends there as a line of its own, and
    // the rest is cut as by a fresh reader.
    const int lossAt = qMin(bytes.size(), readSize * quietEvery);
    ClockRecordCutter lost;
    QVector<ClockLine> beforeLoss = lost.append(bytes.left(lossAt));
    const bool unfinished = !lost.pending().isEmpty() && !lost.crPending();
    beforeLoss += lost.endUnfinishedRecord();
    check(lost.pending().isEmpty());
    check(beforeLoss.size() == bytes.left(lossAt).count('\r') + (unfinished ? 1 : 0));
    ClockRecordCutter fresh;
    QVector<ClockLine> afterLoss = lost.append(bytes.mid(lossAt));
    afterLoss += lost.flushPendingCr();
    QVector<ClockLine> afresh = fresh.append(bytes.mid(lossAt));
    afresh += fresh.flushPendingCr();
    check(sameLines(afterLoss, afresh));

    // The same bytes as one record with its right checksum: accepted, the line as without it.
    QByteArray text = bytes.left(200);
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    const ClockLine right = cutRecord(text + '\t' + recordChecksum(text) + "\r\n", true);
    check(!right.checksumWrong);
    QByteArray shown = text.mid(3);
    if (shown.indexOf('\0') >= 0)
        shown.truncate(shown.indexOf('\0'));
    check(right.text == QString::fromUtf8(shown));
    // One byte changed: always caught.
    if (!text.isEmpty()) {
        QByteArray changed = text;
        changed[int(data[0]) % changed.size()] =
            char(changed.at(int(data[0]) % changed.size()) + 1);
        check(cutRecord(changed + '\t' + recordChecksum(text) + "\r\n", true).checksumWrong);
    }
    return 0;
}
