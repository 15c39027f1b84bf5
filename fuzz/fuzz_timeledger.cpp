// A timekeeper's day against the time ledger, one step per byte: clock lines right and wrong,
// confirmations, every kind of answer, deletions, moves, resends, repeated journal lines, a
// change of day and restarts. After every step the journal read back is the ledger's state.
#include "tests/support/ledgersteps.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const size_t letters = std::strlen(LedgerSteps::alphabet);
    LedgerSteps day;
    for (size_t i = 0; i < size && i < 200; ++i) {
        // A step letter stands for itself (the seeds are readable); any other byte picks one.
        const bool letter = data[i] != 0 && std::memchr(LedgerSteps::alphabet, data[i], letters);
        const char step = letter ? char(data[i]) : LedgerSteps::alphabet[data[i] % letters];
        if (!day.step(step)) {
            std::fprintf(stderr, "step %zu: %s\n", i, qPrintable(day.problem));
            abort();
        }
    }
    return 0;
}
