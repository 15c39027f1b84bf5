#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// What a notice is about, so that it ends when that is settled, and at nothing else: a record
// stored for another car never ends the notice about this one.
struct NoticeCause
{
    enum Subject {
        None,           // ends when the operator acknowledges it
        Enter,          // a refused Enter: ends at the next Enter that goes out
        Time,           // a clock time (`id`): ends when it is sent again or leaves the list
        FailureEntry,   // a failure entry (`id`, its record): ends when it leaves the list
        Portal,         // the portal's check: ends when it passes, or another event is set
        TimingService,  // the timing service's check: ends when another event is set
        Journal,        // the journal is not whole: ends when it is again
        Clock,          // the clock's port: ends when it is open again
        RunningNumbers, // records lost on the line: ends when a time is typed in from the strip
    };
    Subject subject = None;
    quint64 id = 0;

    bool operator==(const NoticeCause &other) const
    {
        return subject == other.subject && id == other.id;
    }
};

// What the operator is told without a box. Several can stand, the newest on top; an alert (red,
// with a sound) stands until the operator acknowledges it or its cause is settled, a piece of
// information also until the next record is stored. Nothing here takes the keyboard, so the
// start number field keeps every digit typed while notices show.
class NoticeBoard : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        Information,
        // A refusal or a failure: shown red, with a sound.
        Alert,
    };
    struct Notice
    {
        QString text;
        Kind kind = Kind::Information;
        NoticeCause cause;
        bool isEmpty() const { return text.isEmpty(); }
    };
    // The oldest go when more stand: a day's notices must not pile up without end.
    static constexpr int MostNotices = 20;

    explicit NoticeBoard(QObject *parent = nullptr);

    // The newest; empty when none stands.
    const Notice &current() const;
    // All that stand, the newest first.
    const QVector<Notice> &notices() const { return m_notices; }

    // A notice with a cause replaces the one before about the same thing.
    void raise(const QString &text, Kind kind = Kind::Information, const NoticeCause &cause = {});
    void alert(const QString &text, const NoticeCause &cause = {})
    {
        raise(text, Kind::Alert, cause);
    }
    // The newest goes (Esc).
    void acknowledge();
    // Every notice about `cause` goes.
    void settle(const NoticeCause &cause);
    // The oldest notice about `subject` goes, whatever its id.
    void settleOldest(NoticeCause::Subject subject);
    // A stored record ends the pieces of information before it; alerts stay.
    void recordStored();

Q_SIGNALS:
    // The notices shown changed; `raised` for a new one, which the window may sound.
    void changed(bool raised);

private:
    QVector<Notice> m_notices; // newest first
};
