#pragma once

#include <QString>
#include <QTemporaryDir>

class MainWindow;
class QWidget;

// Runs each test in a fresh working directory, so that the file "log" is the test's own.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();
    QString path() const { return m_dir.path(); }
    QString logText() const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Calls a slot of the window by name, as a connection would.
bool invokeSlot(MainWindow &window, const char *slot);

#include <functional>

// Runs the event loop until `condition` holds or the time is up; unlike QTest::qWaitFor it
// never sleeps with events pending, so replies are handled as soon as they arrive.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);
