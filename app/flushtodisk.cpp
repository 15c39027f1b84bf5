#include "app/flushtodisk.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

// The one place that asks the operating system itself: Qt offers no portable call for it.
bool flushToDisk(QFile &file)
{
    if (!file.isOpen() || !file.flush())
        return false;
    const int descriptor = file.handle();
    if (descriptor < 0)
        return false;
#ifdef Q_OS_WIN
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
#else
    return fsync(descriptor) == 0;
#endif
}
