// Reading the portal's and the timing service's replies, whatever their bodies hold.
#include "online/portalprotocol.h"
#include "online/timingservice.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const PortalReply portal = readPortalReply(body);
    confirmsTime(portal);
    const TimingReply timing = readTimingReply(body);
    drivingTimeRow(timing, false);
    drivingTimeRow(timing, true);
    return 0;
}
