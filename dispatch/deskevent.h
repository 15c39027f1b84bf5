#pragma once

#include "config/configuration.h"
#include "config/eventdata.h"

#include <QDate>
#include <QObject>
#include <QString>

// The event as the send desk keeps it: what goes into every request.
struct EventSettings
{
    QString portalBase; // as stored: empty or the no-transmission text when there is none
    QString eventDirectory;
    QString apiKey;
    QString timingServiceBase; // the one in use; empty: no timing service
    QString stage;             // the stage number, "7"; empty while none is chosen
    QString timeType;          // the whole text, "START A-B"
    bool earlyStartReports = false;
};

// The event of the send desk and the file it is kept in for the working folder: what the
// operator sets, what a ".konf" file loads and what a start finds kept. It says when a new
// event address is in use; the checks of it are the portal watch's.
class DeskEvent : public QObject
{
    Q_OBJECT

public:
    // When the checks of an address just set go out: at once, or once released (a start's kept
    // event must not make the window's first frame wait for the network layer).
    enum class Checks { Now, AtRelease };

    explicit DeskEvent(const QString &builtInTimingService, QObject *parent = nullptr);

    const EventSettings &settings() const { return m_event; }
    // Where the portal requests go; empty while no usable event is set, and while a kept event of
    // another day waits for the operator's word.
    const QString &eventAddress() const { return m_eventAddress; }
    // A kept event of another day (or of no known day) is shown but not used: no check goes to
    // it and no record, as if there were no event, until the operator confirms it, loads a
    // ".konf" file or sets the event data.
    bool awaitsConfirmation() const { return m_awaitsConfirmation; }
    // The address it would use once confirmed; empty when none waits.
    const QString &waitingAddress() const { return m_waitingAddress; }
    // The day the event was last set or confirmed; none for a file of an older version.
    QDate day() const { return m_day; }
    // The operator's yes to the kept event: it is today's from now on, and its checks go out.
    void confirmKeptEvent();

    // The event data dialog's answer. Without a portal only the timing service changes.
    void takeEventData(const EventData &entered);
    // A ".konf" file's values: what it leaves out stays. Why it was not taken, or empty.
    QString takeConfiguration(const Configuration &configuration, Checks checks = Checks::Now);
    // The address the timing service requests go to: a chosen one, or empty for the one built
    // into the program. One that would carry the key in clear is never used.
    void setTimingService(const QString &chosen);
    void chooseStage(const QString &stage);
    void chooseTimeType(const QString &timeType);
    void setEarlyStartReports(bool on);
    // What a ".konf" file stores of the event now.
    Configuration configuration() const;
    // Keeps the event in `path` from now on, across a restart; takes what is kept there (and
    // does not write it back), its checks to be released; one kept on a day other than `today`
    // awaits confirmation.
    void keepAt(const QString &path, const QDate &today = QDate::currentDate());

Q_SIGNALS:
    void changed();
    // Another event address is in use (empty: none); its checks go out `checks`.
    void addressChanged(DeskEvent::Checks checks);
    // The timing service in use changed; empty: there is none.
    void timingServiceChanged();

private:
    QString takeConfiguration(const Configuration &configuration, Checks checks, bool asToday);
    void useEventAddress(Checks checks);
    // What the operator set or loaded is today's event.
    void takeAsToday();
    void store();

    const QString m_builtInTimingService;
    EventSettings m_event;
    QString m_eventAddress;
    QString m_waitingAddress;
    bool m_awaitsConfirmation = false;
    QDate m_day;
    QString m_keptAt;
};
