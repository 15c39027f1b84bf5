#pragma once

// How long the program waits for things. The program always runs with these values; tests
// shorten them, so that a timeout or a tick is seen without waiting for it in real time.
struct Timings
{
    // The periodic tick: address checks, stage polls, the disk flush.
    int tickMs = 1000;
    // How often the clock link tries a port that went away by itself (an adapter pulled out).
    int portRetryMs = 1000;
    // A request that gets no byte for this long ends as a network error, so no record stays
    // "sent" for ever on a dead mobile connection.
    int transferTimeoutMs = 15000;
    // A time record or report is aborted this long after it was sent, however slowly its
    // answer trickles in, so that it ends in the failure list rather than in flight for ever.
    int recordDeadlineMs = 30000;
};
