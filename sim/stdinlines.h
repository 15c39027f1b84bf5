#pragma once

#include <QObject>
#include <QString>

#include <iostream>
#include <string>
#include <thread>

// Hands every line typed on standard input to `onLine` on the main thread.
template <typename Receiver> void forwardStdinLines(QObject *context, Receiver onLine)
{
    std::thread([context, onLine] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line).trimmed();
            QMetaObject::invokeMethod(
                context, [onLine, text] { onLine(text); }, Qt::QueuedConnection);
        }
    }).detach();
}
