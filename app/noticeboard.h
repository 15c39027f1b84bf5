#pragma once

#include <QObject>
#include <QString>

// What the operator is told without a box: the latest notice stands until the operator
// acknowledges it or the next record is stored. Nothing here takes the keyboard, so the start
// number field keeps every digit typed while a notice shows.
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
        bool isEmpty() const { return text.isEmpty(); }
    };

    explicit NoticeBoard(QObject *parent = nullptr);

    const Notice &current() const { return m_current; }

    void raise(const QString &text, Kind kind = Kind::Information);
    void alert(const QString &text) { raise(text, Kind::Alert); }
    void acknowledge();
    // A stored record ends what was said before it.
    void recordStored();

Q_SIGNALS:
    // The notice shown changed; `raised` for a new one, which the window may sound.
    void changed(bool raised);

private:
    Notice m_current;
};
