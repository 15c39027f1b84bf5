// Cutting the clock's bytes into clock lines: whatever arrives and however it is split into
// reads, every CR ends exactly one record.
#include "clock/clockrecords.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the size of the reads.
    const int readSize = 1 + data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));

    ClockRecordCutter whole;
    const int linesAtOnce = whole.append(bytes).size();
    ClockRecordCutter pieces;
    int linesInPieces = 0;
    for (int at = 0; at < bytes.size(); at += readSize)
        linesInPieces += pieces.append(bytes.mid(at, readSize)).size();

    const int recordEnds = bytes.count('\r');
    if (linesAtOnce != recordEnds || linesInPieces != recordEnds)
        abort();
    return 0;
}
