// The send desk without a window: every request goes to a worker that only records it, and the
// test answers each one as the portal, the timing service or the network would.
#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "config/keptevent.h"
#include "dispatch/senddesk.h"
#include "dispatch/timeledger.h"
#include "journal/journalevent.h"
#include "journal/journalrecovery.h"
#include "net/worker.h"
#include "online/portalprotocol.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

namespace {

// A reply whose status, body and error the test sets.
class FakeReply : public QNetworkReply
{
public:
    // The parent is the worker, so a reply that a test leaves unanswered is deleted with it. The
    // device is opened here because reading from a QIODevice that isn't open gives nothing.
    FakeReply(const QString &location, QObject *parent) : QNetworkReply(parent)
    {
        setUrl(QUrl(location));
        open(QIODevice::ReadOnly);
    }
    void answer(int status, const QByteArray &body,
                QNetworkReply::NetworkError error = QNetworkReply::NoError)
    {
        // Status 0 stands for no HTTP answer: the attribute stays unset, as it does when a
        // connection fails before the server has replied.
        if (status > 0)
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        m_body = body;
        m_position = 0;
        if (error != QNetworkReply::NoError)
            setError(error, QStringLiteral("failed"));
        // Status, body and error are in place before this point, because slots connected to
        // finished() run directly inside the emit and read them there.
        setFinished(true);
        Q_EMIT finished();
    }
    void abort() override {}
    qint64 bytesAvailable() const override
    {
        // QIODevice may already have moved part of the body into its own buffer. Its share is
        // added to the unread rest of m_body, or those bytes would be missing from the count.
        return m_body.size() - m_position + QIODevice::bytesAvailable();
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Hands out at most what is left from m_position on. At the end, and at once for an empty
        // body, the result is -1, which tells QIODevice that nothing more will come.
        const qint64 count = qMin<qint64>(maxSize, m_body.size() - m_position);
        if (count <= 0)
            return -1;
        memcpy(data, m_body.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_position = 0;
};

// Records every request in place of sending it.
class RecordingWorker : public Worker
{
public:
    // One request as it was made. The body is kept parsed so tests can ask for single fields. The
    // reply pointer is valid only until answer() has released the reply, so a request is answered
    // once, though its other fields can still be read afterwards.
    struct Sent
    {
        QString kind;
        QString location;
        QUrlQuery body;
        FakeReply *reply;
    };
    // Grows in the order the requests are made. The tests rely on that order when they pick a
    // request by its index or take the last one.
    QList<Sent> sent;

    QNetworkReply *put(QString location, QByteArray data) override
    {
        return record("put", location, data);
    }
    QNetworkReply *post(QString location, QByteArray data) override
    {
        return record("post", location, data);
    }
    QNetworkReply *mypost(QString location, QByteArray data) override
    {
        return record("mypost", location, data);
    }
    // The kinds recorded for the two checks are "checkurl" and "checkaccess", not the method
    // names. answer() and the tests compare with exactly these strings.
    QNetworkReply *urlcheck(QString location, QByteArray data) override
    {
        return record("checkurl", location, data);
    }
    QNetworkReply *accesscheck(QString location, QByteArray data) override
    {
        return record("checkaccess", location, data);
    }
    QNetworkReply *poll(QString location, QByteArray data) override
    {
        return record("poll", location, data);
    }

    // Gives copies in sending order, so index i is the i-th request of that kind. The list is a
    // snapshot: a request made later shows up only in a new call.
    QList<Sent> ofKind(const QString &kind) const
    {
        QList<Sent> found;
        for (const Sent &request : sent)
            if (request.kind == kind)
                found << request;
        return found;
    }
    // Answers a request as the real worker reports it: a failure first where the network layer
    // saw an error, then the answer where there is one.
    void answer(const Sent &request, int status, const QByteArray &body,
                QNetworkReply::NetworkError error = QNetworkReply::NoError)
    {
        // Fills the reply first, since the slots behind the signals below read status, body and
        // error from it. The reply's own finished() is emitted in here too, before the worker's
        // signals.
        request.reply->answer(status, body, error);
        const bool check = request.kind == "checkurl" || request.kind == "checkaccess";
        // Failure signals exist for the checks and for "post" only. A "put", "mypost" or "poll"
        // that fails without an answer brings no signal of the worker, just the reply's own
        // finished().
        if (error != QNetworkReply::NoError) {
            if (check)
                Q_EMIT checkFailed(request.reply);
            else if (request.kind == "post")
                Q_EMIT postFailed(request.reply);
        }
        // An error that came with a page is reported twice: a "post" with status 500 and the body
        // "kaputt" emits postFailed and then isFinished for the same reply. A timeout has status 0
        // and no body, so it stops after postFailed.
        if (error == QNetworkReply::NoError || (status > 0 && !body.isEmpty())) {
            if (check)
                Q_EMIT checkFinished(request.reply);
            else if (request.kind == "put")
                Q_EMIT timeRequestFinished(request.reply);
            else
                Q_EMIT isFinished(request.reply);
        }
        // Released once reported, as the real worker does.
        request.reply->deleteLater();
        // No event loop runs in these tests, so the deletion is carried out by hand. Just the
        // deferred deletes are delivered; other posted events stay queued. Code that still used
        // the reply after this call would touch a deleted object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    QNetworkReply *record(const char *kind, const QString &location, const QByteArray &data)
    {
        // The worker owns the reply. The desk gets the same pointer that is kept in the list,
        // which is how a later answer() reaches the request the desk is waiting for.
        auto *reply = new FakeReply(location, this);
        sent << Sent{QString::fromLatin1(kind), location, QUrlQuery(QString::fromUtf8(data)),
                     reply};
        return reply;
    }
};

// A ledger, a worker and a desk with an event set: stage 3, the given time type.
struct Desk
{
    // Afterwards the desk has an event and its address check is open and unanswered, so its
    // reachability is Unchecked until a test answers that check.
    explicit Desk(const QString &timeType = QStringLiteral("ZIEL")) : desk(ledger, worker, notices)
    {
        // The configuration taken next leaves its last field, the timing service, empty. An empty
        // field keeps what was set before, so the address given here stays in force.
        desk.setTimingService(QStringLiteral("https://timing.test"));
        const QString refusal = desk.takeConfiguration({QStringLiteral("https://portal.test/"),
                                                        QStringLiteral("ev"), QStringLiteral("k+y"),
                                                        QStringLiteral("3"), timeType, QString()});
        Q_ASSERT(refusal.isEmpty());
    }
    // A clock line, and Enter with `number`.
    SendDesk::Outcome enter(const QString &clockLine, const QString &number,
                            const SendDesk::HeldQuestion &ask = {})
    {
        // Receives the line and then presses Enter. The number goes to whichever time the desk has
        // on top, and that need not be this line: a time held earlier comes first.
        ledger.receiveClockLine(clockLine);
        return confirm(number, ask);
    }
    // Enter, and what the desk tells once the record has left (the stage's checks).
    SendDesk::Outcome confirm(const QString &number, const SendDesk::HeldQuestion &ask = {})
    {
        // The outcome is known at once, but the checks of the stage are posted and run after the
        // record has left. Without the second step their notices and status lines would not have
        // come yet when a test looks. Tests that call desk.confirm directly go without them.
        const SendDesk::Outcome outcome = desk.confirm(number, ask);
        QCoreApplication::sendPostedEvents();
        return outcome;
    }
    // Records for the portal go as "post". Start times for the timing service and early start
    // reports go as "mypost", finishes as "put", so none of those is counted here.
    QList<RecordingWorker::Sent> records() const { return worker.ofKind("post"); }

    // The desk works on references to the three objects declared before it. In this order they are
    // built before the desk and destroyed after it.
    TimeLedger ledger;
    RecordingWorker worker;
    NoticeBoard notices;
    SendDesk desk;
};

QString item(const RecordingWorker::Sent &request, const char *key)
{
    // Fully decoded, so expected values can be written as plain text. A field that isn't in the
    // request gives an empty string, the same as one sent empty.
    return request.body.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

} // namespace

// The data table of addressCheck has a column of type QList of this enum, and a column needs a
// type known to the meta-object system.
Q_DECLARE_METATYPE(SendDesk::Reachability)

class TestSendDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerToARecord_data();
    void answerToARecord();
    void addressCheck_data();
    void addressCheck();
    void refusedEnterSendsNothing_data();
    void refusedEnterSendsNothing();
    void heldTimeAsksFirst_data();
    void heldTimeAsksFirst();
    void resendGoesWithItsOwnFields();
    void resendAllAsksWhileUnreachable();
    void foreignFailureEntriesAsk_data();
    void foreignFailureEntriesAsk();
    void earlyStartReportBeforeTheRecord();
    void earlyStartReportAnswerIsLogged_data();
    void earlyStartReportAnswerIsLogged();
    void earlyStartReportGoesOnceAStart_data();
    void earlyStartReportGoesOnceAStart();
    void storedTimeBroughtBackAsksAndNamesItsNumber_data();
    void storedTimeBroughtBackAsksAndNamesItsNumber();
    void stagePollCarriesTheNewestCursor();
    void stageCursorIsTheWatchsOwn_data();
    void stageCursorIsTheWatchsOwn();
    void checksAtEnterWarnAfterSending_data();
    void checksAtEnterWarnAfterSending();
    void correctedFinishNamesTheOldOne();
    void earlyStartToldWithItsSize();
    void stageWatchNeedsATimingService();
    void heldChecksWaitForTheRelease_data();
    void heldChecksWaitForTheRelease();
    void keptEventIsNotWrittenBack();
    void keptEventOfAnotherDayWaits_data();
    void keptEventOfAnotherDayWaits();
    void questionActsOnItsOwnTime_data();
    void questionActsOnItsOwnTime();
    void answersOutOfOrderFindTheirOwnTimes();
    void heldTimeGoesWithItsOwnStage_data();
    void heldTimeGoesWithItsOwnStage();
};

void TestSendDesk::answerToARecord_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("error");    // QNetworkReply::NetworkError
    QTest::addColumn<QString>("fate"); // stored, held, failure
    QTest::addColumn<QString>("notice");

    const int none = QNetworkReply::NoError;
    // Two statuses are at work. The HTTP status is 200 here as well as for the refusal below; the
    // status inside the JSON body, 201 or 400, tells whether the portal stored the time.
    QTest::newRow("stored") << 200 << QByteArray(R"({"status":201,"msg":"Zeit gespeichert"})")
                            << none << "stored"
                            << "";
    // The body says 201, yet the message begins with "Meldung:", which means that nothing was
    // stored. The time has to be held just as after a refusal.
    QTest::newRow("a notice, nothing stored")
        << 200 << QByteArray(R"({"status":201,"msg":"Meldung: WP gesperrt"})") << none << "held"
        << "Startnummer 21 nicht gespeichert: Meldung: WP gesperrt";
    QTest::newRow("refused") << 200 << QByteArray(R"({"status":400,"msg":"Startnummer unbekannt"})")
                             << none << "held"
                             << "Startnummer 21 nicht gespeichert: Startnummer unbekannt";
    // There is no network error here, so this reaches the desk as an ordinary answer. It is not
    // the portal's JSON, so the record becomes a failure entry and not a held time.
    QTest::newRow("a redirect with a page")
        << 302 << QByteArray("<html>Wartung</html>") << none << "failure"
        << "Startnummer 21 nicht gespeichert, im Sendepuffer: Portal antwortet mit Status 302";
    QTest::newRow("no connection")
        << 0 << QByteArray() << int(QNetworkReply::TimeoutError) << "failure"
        << "Startnummer 21 nicht gesendet, im Sendepuffer: Portal antwortet nicht";
    // Error and page together: the desk hears postFailed and then isFinished for one record.
    // Exactly one failure entry may come of it, and the notice quotes the page.
    QTest::newRow("server error with a page")
        << 500 << QByteArray("kaputt") << int(QNetworkReply::InternalServerError) << "failure"
        << "Startnummer 21 im Sendepuffer: Portal meldet Fehler 500: kaputt";
}

void TestSendDesk::answerToARecord()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, error);
    QFETCH(QString, fate);
    QFETCH(QString, notice);

    Desk d;
    QCOMPARE(d.enter(QStringLiteral("10:01:04.00"), QStringLiteral("21")), SendDesk::Outcome::Sent);
    QCOMPARE(d.records().size(), 1);
    QCOMPARE(item(d.records().at(0), "STARTNUMMER"), QString("21"));
    // ZEIT is the time of day in seconds: 10:01:04 is 36000 + 60 + 4 = 36064.
    QCOMPARE(item(d.records().at(0), "ZEIT"), QString("36064.0"));
    QCOMPARE(item(d.records().at(0), "API_KEY"), QString("k+y"));
    QCOMPARE(d.ledger.state().recordsInFlight().size(), size_t(1));

    // The error column is an int, so the value is turned back into the enum here. Whatever the
    // answer was, the record must be off the list of those in flight afterwards.
    d.worker.answer(d.records().at(0), status, body, QNetworkReply::NetworkError(error));
    QVERIFY(d.ledger.state().recordsInFlight().empty());
    QCOMPARE(d.notices.current().text, notice);
    if (fate == "stored") {
        QVERIFY(d.ledger.state().clockTimes().isEmpty());
        QCOMPARE(d.ledger.state().sentEntry(0).look, SentEntry::Confirmed);
    } else if (fate == "held") {
        // Held under its number: the next car's Enter cannot take it unasked.
        QCOMPARE(d.ledger.state().clockTimes().size(), 1);
        QVERIFY(d.ledger.state().clockTimes().at(0).held);
        QCOMPARE(d.ledger.state().clockTimes().at(0).heldStartNumber, QString("21"));
        QCOMPARE(d.notices.current().kind, NoticeBoard::Kind::Alert);
    } else {
        QVERIFY(d.ledger.state().clockTimes().isEmpty());
        QCOMPARE(d.ledger.state().failures().size(), 1);
        QCOMPARE(d.ledger.state().failures().at(0).startNumber, QString("21"));
        QCOMPARE(d.notices.current().kind, NoticeBoard::Kind::Alert);
    }
    // The next car's Enter never sends this time under its number: a held one is asked about
    // (and refused here), any other is gone from the top.
    const SendDesk::Outcome next = d.enter(QStringLiteral("10:01:30.00"), QStringLiteral("22"));
    const auto records = d.records();
    if (fate == "held") {
        QCOMPARE(next, SendDesk::Outcome::Declined);
        QCOMPARE(records.size(), 1);
    } else {
        QCOMPARE(next, SendDesk::Outcome::Sent);
        QCOMPARE(item(records.last(), "STARTNUMMER"), QString("22"));
        QCOMPARE(item(records.last(), "ZEIT"), QString("36090.0"));
    }
}

void TestSendDesk::addressCheck_data()
{
    // Each answer as "status|body" or "error"; the reachability after each; whether a tick
    // after the last answer sends another check; how the notices raised begin.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<SendDesk::Reachability>>("after");
    QTest::addColumn<bool>("checksGoOn");
    QTest::addColumn<QStringList>("alerts");

    using R = SendDesk::Reachability;
    // Just the beginning of a notice is compared, because the reason that follows depends on the
    // answer.
    const QString away = "Portal nicht erreichbar: ";
    QTest::newRow("passed") << QStringList{"200|"} << QList<R>{R::Reachable} << true
                            << QStringList();
    QTest::newRow("server error, then right again")
        << QStringList{"500|Fehler", "200|"} << QList<R>{R::Unreachable, R::Reachable} << true
        << QStringList{away};
    QTest::newRow("timeout, then right again")
        << QStringList{"error", "200|"} << QList<R>{R::Unreachable, R::Reachable} << true
        << QStringList{away};
    // Said once when it goes, not at every check while it stays away.
    QTest::newRow("timeout twice")
        << QStringList{"error", "error"} << QList<R>{R::Unreachable, R::Unreachable} << true
        << QStringList{away};
    QTest::newRow("a redirect") << QStringList{"302|<html>"} << QList<R>{R::Unreachable} << true
                                << QStringList{away};
    // The HTTP status is 200, but a passed check has an empty body. Text in it is a refusal, and
    // asking again would not change it, so the checks stop until the event is set anew.
    QTest::newRow("wrong key") << QStringList{"200|API-Key falsch"} << QList<R>{R::Refused} << false
                               << QStringList{"Fehler: "};
    QTest::newRow("no such event") << QStringList{"404|nicht gefunden"} << QList<R>{R::Refused}
                                   << false << QStringList{"Fehler: "};
}

void TestSendDesk::addressCheck()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<SendDesk::Reachability>, after);
    QFETCH(bool, checksGoOn);
    QFETCH(QStringList, alerts);

    Desk d;
    QStringList raised;
    // changed also comes when a notice goes, with false. Only new ones are collected, so the list
    // tells how often the operator was alerted and not how often the board moved.
    connect(&d.notices, &NoticeBoard::changed, [&](bool isNew) {
        if (isNew)
            raised << d.notices.current().text;
    });
    QCOMPARE(d.desk.reachability(), SendDesk::Reachability::Unchecked);
    // One pass answers one check. The first was sent when the event was set, the next ones by the
    // tick at the end of the pass before, so pass i must find i + 1 checks.
    for (int i = 0; i < answers.size(); ++i) {
        const auto checks = d.worker.ofKind("checkurl");
        QCOMPARE(checks.size(), i + 1);
        QCOMPARE(item(checks.last(), "API_KEY"), QString("k+y"));
        // One check at a time: a tick while it is open sends none.
        d.desk.tick();
        QCOMPARE(d.worker.ofKind("checkurl").size(), i + 1);
        const QString answer = answers.at(i);
        if (answer == "error") {
            d.worker.answer(checks.last(), 0, {}, QNetworkReply::TimeoutError);
        } else {
            // "302|<html>" gives the status 302 and the body "<html>". The body is everything
            // after the first bar, and "200|" gives an empty one.
            const int status = answer.section('|', 0, 0).toInt();
            const QByteArray body = answer.section('|', 1).toUtf8();
            // 404 and 500 both carry the same network error here, so the error can't tell them
            // apart. The HTTP status has to: 500 leaves the portal unreachable, 404 is a refusal.
            d.worker.answer(checks.last(), status, body,
                            status >= 400 ? QNetworkReply::ContentNotFoundError
                                          : QNetworkReply::NoError);
        }
        QCOMPARE(d.desk.reachability(), after.at(i));
        // A reason is there in every state but Reachable, so a display can explain both
        // Unreachable and Refused.
        QCOMPARE(d.desk.reachabilityReason().isEmpty(),
                 after.at(i) == SendDesk::Reachability::Reachable);
        d.desk.tick();
    }
    QCOMPARE(raised.size(), alerts.size());
    for (int i = 0; i < alerts.size(); ++i)
        QVERIFY2(raised.at(i).startsWith(alerts.at(i)), qPrintable(raised.at(i)));
    // The last tick sent one more check unless the portal had refused: "passed" ends with 1 + 1 =
    // 2 checks, "wrong key" with 1.
    QCOMPARE(d.worker.ofKind("checkurl").size(), answers.size() + (checksGoOn ? 1 : 0));
    // Setting the event again starts the checks afresh.
    d.desk.takeConfiguration(
        {QString(), QStringLiteral("ev2"), QString(), QString(), QString(), QString()});
    // Only the event directory was given. The empty fields kept their values, so the new address
    // still begins with the portal set before.
    QCOMPARE(d.desk.reachability(), SendDesk::Reachability::Unchecked);
    QCOMPARE(d.worker.ofKind("checkurl").last().location,
             QString("https://portal.test/ev2/api.php"));
}

void TestSendDesk::refusedEnterSendsNothing_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("clockLine");
    QTest::addColumn<QString>("notice");
    QTest::newRow("no number") << ""
                               << "10:01:04.00"
                               << "keine Startnummer vergeben";
    QTest::newRow("no time") << "21"
                             << ""
                             << "keine Zeit vorhanden";
    // One line from the clock with two times in it. The desk can't know which is meant, so Enter
    // is refused and neither goes out.
    QTest::newRow("two times in a line") << "21"
                                         << "10:01:04.00 10:01:05.00"
                                         << "mehrere Zeiten";
}

void TestSendDesk::refusedEnterSendsNothing()
{
    QFETCH(QString, number);
    QFETCH(QString, clockLine);
    QFETCH(QString, notice);

    Desk d;
    if (!clockLine.isEmpty())
        d.ledger.receiveClockLine(clockLine);
    // A refusal is told before confirm returns, so nothing has to be delivered from the event
    // queue here.
    QCOMPARE(d.desk.confirm(number, {}), SendDesk::Outcome::Refused);
    QVERIFY(d.records().isEmpty());
    QVERIFY2(d.notices.current().text.contains(notice), qPrintable(d.notices.current().text));
    QCOMPARE(d.notices.current().kind, NoticeBoard::Kind::Alert);
}

void TestSendDesk::heldTimeAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestSendDesk::heldTimeAsksFirst()
{
    QFETCH(bool, yes);
    Desk d;
    d.enter(QStringLiteral("10:01:04.00"), QStringLiteral("21"));
    // The 400 in the body makes this a refusal: the time comes back, held under 21, and is the one
    // the next Enter meets.
    d.worker.answer(d.records().at(0), 200, R"({"status":400,"msg":"unbekannt"})");
    QString askedFor;
    // The question gets the held time and the number just typed; the third argument, a reason
    // about the event, plays no part here. "21->12" shows that both numbers reach the operator
    // before anything is sent.
    const auto ask = [&](const OpenClockTime &time, const QString &number, const QString &) {
        askedFor = time.heldStartNumber + "->" + number;
        return yes;
    };
    QCOMPARE(d.desk.confirm(QStringLiteral("12"), ask),
             yes ? SendDesk::Outcome::Sent : SendDesk::Outcome::Declined);
    QCOMPARE(askedFor, QString("21->12"));
    // Declined means nothing went out: the one record is still the first, which was refused.
    QCOMPARE(d.records().size(), yes ? 2 : 1);
    if (yes)
        QCOMPARE(item(d.records().last(), "STARTNUMMER"), QString("12"));
}

void TestSendDesk::resendGoesWithItsOwnFields()
{
    Desk d(QStringLiteral("START A-B"));
    d.enter(QStringLiteral("10:01:04.00"), QStringLiteral("21"));
    // No answer at all, so the record becomes a failure entry. A refusal would have left a held
    // time instead, and there would be nothing for resendFailure to send.
    d.worker.answer(d.records().at(0), 0, {}, QNetworkReply::HostNotFoundError);
    QCOMPARE(d.ledger.state().failures().size(), 1);
    // The event's stage changes; the entry goes with the stage it was taken for.
    d.desk.chooseStage(QStringLiteral("4"));
    QCOMPARE(d.desk.resendFailure(d.ledger.state().failures().at(0).recordId),
             SendDesk::Outcome::Sent);
    // The entry carries the stage, time type and number of its record. WP_LAUF_NR stays 3 although
    // 4 is chosen now, and "START A-B" goes out as the ART "START".
    const auto resent = d.records().last();
    QCOMPARE(item(resent, "STARTNUMMER"), QString("21"));
    QCOMPARE(item(resent, "WP_LAUF_NR"), QString("3"));
    QCOMPARE(item(resent, "ART"), QString("START"));
    d.worker.answer(resent, 200, R"({"status":201,"msg":"ok"})");
    // The portal's confirmation closes the matter: the entry is in neither list, so it can't be
    // sent a second time.
    QVERIFY(d.ledger.state().failures().isEmpty());
    QVERIFY(d.ledger.state().recordsInFlight().empty());
}

void TestSendDesk::resendAllAsksWhileUnreachable()
{
    Desk d;
    // Both cars get a record that times out, which leaves two failure entries. An entry doesn't
    // stand in the way of the next Enter as a held time does, so no question is needed in between.
    for (const char *number : {"21", "22"}) {
        d.enter(QStringLiteral("10:01:04.00"), QString::fromLatin1(number));
        d.worker.answer(d.records().last(), 0, {}, QNetworkReply::TimeoutError);
    }
    // The check sent when the event was set is still open. Its timeout is what makes the desk
    // Unreachable, and the failed records before it don't stand in for that.
    d.worker.answer(d.worker.ofKind("checkurl").last(), 0, {}, QNetworkReply::TimeoutError);
    QCOMPARE(d.desk.reachability(), SendDesk::Reachability::Unreachable);
    int asked = 0;
    // The question gets the number of waiting entries. After a no, none may go: the two records
    // counted below are the first attempts.
    d.desk.resendAll([&](int entries) {
        asked = entries;
        return false;
    });
    QCOMPARE(asked, 2);
    QCOMPARE(d.records().size(), 2);
    d.desk.resendAll([](int) { return true; });
    // Oldest first.
    QCOMPARE(d.records().size(), 4);
    QCOMPARE(item(d.records().at(2), "STARTNUMMER"), QString("21"));
    QCOMPARE(item(d.records().at(3), "STARTNUMMER"), QString("22"));
}

void TestSendDesk::foreignFailureEntriesAsk_data()
{
    // The entry's day (days before today) and event; the reason the question gives, empty for
    // an entry that goes without one.
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("why");
    // An entry names its event by the address of the portal's api.php. This one is the address
    // that the Desk fixture builds, so an entry bearing it counts as the desk's own.
    const QString here = "https://portal.test/ev/api.php";
    const QString elsewhere = "https://portal.test/alt/api.php";
    const QString yesterday = earlierDayText(QDate::currentDate().addDays(-1));
    QTest::newRow("today, this event") << 0 << here << "";
    // An entry without an event can't be told apart from the desk's own, so with today's date it
    // goes without a question.
    QTest::newRow("an older journal's entry of today") << 0 << ""
                                                       << "";
    QTest::newRow("an earlier day") << 1 << here << yesterday;
    QTest::newRow("another event") << 0 << elsewhere << "für " + elsewhere;
    // Both reasons are given in one text, the day first and then the address.
    QTest::newRow("both") << 1 << elsewhere << yesterday + " für " + elsewhere;
}

void TestSendDesk::foreignFailureEntriesAsk()
{
    QFETCH(int, daysAgo);
    QFETCH(QString, event);
    QFETCH(QString, why);
    // The four passes combine both answers with both ways of sending. Each has its own desk, since
    // an entry that was sent would be missing in the next pass.
    for (const bool yes : {false, true}) {
        for (const bool all : {false, true}) {
            Desk d;
            RecoveredJournal kept;
            FailureEntry entry;
            entry.recordId = 4;
            entry.stage = "3";
            entry.timeType = "ZIEL";
            entry.startNumber = "21";
            entry.clockLine = "10:01:04.00";
            entry.at = QDateTime::currentDateTime().addDays(-daysAgo);
            entry.event = event;
            // A second entry of today and this event, which always goes.
            FailureEntry ours = entry;
            ours.recordId = 5;
            ours.startNumber = "22";
            ours.at = QDateTime::currentDateTime();
            ours.event = "https://portal.test/ev/api.php";
            kept.failures = {ours, entry};
            kept.highestRecordId = 5;
            // The entries are put in as a journal read back would bring them. That way their day
            // and event can be chosen freely, which a record sent by the desk itself would not
            // allow.
            d.ledger.restore(kept);
            QStringList asked;
            // The two lists run side by side: reasons.at(i) belongs to entries.at(i). Only foreign
            // entries may be in them, so 22 must not show up in what was asked.
            const auto ask = [&](const QVector<FailureEntry> &entries, const QStringList &reasons) {
                for (int i = 0; i < entries.size(); ++i)
                    asked << entries.at(i).startNumber + ": " + reasons.at(i);
                return yes;
            };
            // The first argument is the question for an unreachable portal. It can be left out
            // because the address check is still open here and the desk is merely Unchecked.
            if (all)
                d.desk.resendAll({}, ask);
            else
                d.desk.resendFailure(entry.recordId, ask);
            QCOMPARE(asked, why.isEmpty() ? QStringList() : QStringList{"21: " + why});
            QStringList sent;
            for (const auto &record : d.records())
                sent << item(record, "STARTNUMMER");
            // 22 goes with "all" even after a no, since the answer concerns the foreign entries
            // alone. 21 goes when there was nothing to ask or the answer was yes.
            QStringList expected;
            if (all)
                expected << "22";
            if (why.isEmpty() || yes)
                expected << "21";
            // The order of sending is not the point here, so both lists are sorted before they are
            // compared.
            sent.sort();
            expected.sort();
            QCOMPARE(sent, expected);
        }
    }
}

void TestSendDesk::earlyStartReportBeforeTheRecord()
{
    Desk d(QStringLiteral("START A-B"));
    d.desk.setEarlyStartReports(true);
    QVERIFY(d.desk.setStageWatch(true));
    d.enter(QStringLiteral("10:01:52.00"), QStringLiteral("7"));
    // Both the report and the start time for the timing service go as "mypost". They are told
    // apart by their order, the ACTION field and the address.
    const auto reports = d.worker.ofKind("mypost");
    // The report to the portal, then the start time to the timing service.
    QCOMPARE(reports.size(), 2);
    QCOMPARE(item(reports.at(0), "ACTION"), QString("LEITSTELLE_MELDUNG_SPEICHERN"));
    QCOMPARE(item(reports.at(0), "STARTNUMMER"), QString("7"));
    QCOMPARE(reports.at(1).location, QString("https://timing.test/api/store"));
    // On the next full minute.
    QCOMPARE(item(d.records().at(0), "ZEIT"), QString("36120.0"));
}

namespace {

// A Qt message handler is a plain function and can't capture anything, so the messages are
// collected here. Several tests share the list and clear it before they listen.
QStringList logged;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged << message;
}

} // namespace

// The log gets a line in each of the three cases, the board only when the report didn't arrive.
// The two texts differ in wording, so each has a column of its own.
void TestSendDesk::earlyStartReportAnswerIsLogged_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("notice");
    QTest::newRow("stored") << 200 << QByteArray(R"({"status":201,"msg":"Meldung gespeichert"})")
                            << 0
                            << "Frühstartmeldung Startnummer 7 gespeichert: Meldung gespeichert"
                            << "";
    QTest::newRow("refused")
        << 200 << QByteArray(R"({"status":400,"msg":"WP unbekannt"})") << 0
        << "Frühstartmeldung Startnummer 7 nicht gespeichert: WP unbekannt"
        << "Frühstartmeldung für Startnummer 7 nicht gespeichert: WP unbekannt";
    QTest::newRow("no answer")
        << 0 << QByteArray() << int(QNetworkReply::TimeoutError)
        << "Frühstartmeldung Startnummer 7 nicht gesendet: Portal antwortet nicht"
        << "Frühstartmeldung für Startnummer 7 nicht gesendet (Portal antwortet nicht)";
}

void TestSendDesk::earlyStartReportAnswerIsLogged()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, error);
    QFETCH(QString, log);
    QFETCH(QString, notice);
    Desk d(QStringLiteral("START A-B"));
    d.desk.setEarlyStartReports(true);
    d.enter(QStringLiteral("10:01:52.00"), QStringLiteral("7"));
    // The report goes out ahead of the start time, so it is the first "mypost". The ACTION is
    // compared as well, to make sure the answer below is given to the right request.
    const auto report = d.worker.ofKind("mypost").at(0);
    QCOMPARE(item(report, "ACTION"), QString("LEITSTELLE_MELDUNG_SPEICHERN"));
    logged.clear();
    // While installed, the handler swallows the program's messages. It is in place for the one
    // answer only and taken out before the checks, so that their output is printed as usual.
    qInstallMessageHandler(keepLog);
    d.worker.answer(report, status, body, QNetworkReply::NetworkError(error));
    qInstallMessageHandler(nullptr);
    QVERIFY2(logged.contains(log), qPrintable(logged.join('\n')));
    QCOMPARE(d.notices.current().text, notice);
}

void TestSendDesk::earlyStartReportGoesOnceAStart_data()
{
    // What became of the first record; the time then goes out again.
    QTest::addColumn<QString>("fate");
    QTest::newRow("failed, resent") << "failed";
    QTest::newRow("refused, sent again under another number") << "refused";
    QTest::newRow("failed, the journal read back, resent") << "failed, restart";
}

void TestSendDesk::earlyStartReportGoesOnceAStart()
{
    QFETCH(QString, fate);
    Desk d(QStringLiteral("START A-B"));
    d.desk.setEarlyStartReports(true);
    // The ledger's journal, to read back as a restart would.
    struct Collect : JournalSink
    {
        // The bytes begin with a header, as a journal on disk does, because recoverJournal is to
        // read them as a whole journal later.
        QByteArray bytes = journalHeader(QDateTime::currentDateTime());
        void write(const JournalEvent &event) override { bytes += journalLine(event); }
    } journal;
    // Set before the first Enter, so that the record, its report and its failure are all written
    // to what is read back.
    d.ledger.setJournal(&journal);
    d.enter(QStringLiteral("10:01:52.00"), QStringLiteral("7"));
    // Start times for the timing service are "mypost" as well, so the count goes by ACTION. The
    // comparison adds 1 or 0.
    const auto reports = [&] {
        int count = 0;
        for (const auto &request : d.worker.ofKind("mypost"))
            count += item(request, "ACTION") == "LEITSTELLE_MELDUNG_SPEICHERN";
        return count;
    };
    QCOMPARE(reports(), 1);
    if (fate.startsWith("failed")) {
        d.worker.answer(d.records().at(0), 0, {}, QNetworkReply::TimeoutError);
        if (fate.endsWith("restart")) {
            // As a start does: the journal read back and kept afresh, then read back again.
            d.ledger.restore(recoverJournal(
                freshJournal(recoverJournal(journal.bytes), QDateTime::currentDateTime())));
            // The entry has to come through both readings: out of the journal as it was written,
            // and out of the fresh one made from it.
            QCOMPARE(d.ledger.state().failures().size(), 1);
        }
        QCOMPARE(d.desk.resendFailure(d.ledger.state().failures().at(0).recordId),
                 SendDesk::Outcome::Sent);
    } else {
        // After a refusal the time is held under 7, so sending it under 17 needs the question,
        // which is answered with yes here.
        d.worker.answer(d.records().at(0), 200, R"({"status":400,"msg":"Startnummer falsch"})");
        QCOMPARE(d.desk.confirm(QStringLiteral("17"), [](const OpenClockTime &, const QString &,
                                                         const QString &) { return true; }),
                 SendDesk::Outcome::Sent);
    }
    QCOMPARE(d.records().size(), 2);
    // Two records went, one report. The early start belongs to the time taken, not to the sending,
    // so neither a new number nor a restart in between may report it again.
    QCOMPARE(reports(), 1);
}

void TestSendDesk::storedTimeBroughtBackAsksAndNamesItsNumber_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("yes");
    QTest::newRow("stored, no") << true << false;
    QTest::newRow("stored, yes") << true << true;
    QTest::newRow("refused: no question") << false << false;
}

void TestSendDesk::storedTimeBroughtBackAsksAndNamesItsNumber()
{
    QFETCH(bool, stored);
    QFETCH(bool, yes);
    Desk d;
    d.enter(QStringLiteral("10:01:04.00"), QStringLiteral("21"));
    d.worker.answer(d.records().at(0), 200,
                    stored ? R"({"status":201,"msg":"ok"})" : R"({"status":400,"msg":"nein"})");
    // A refused time is held on top; its sent entry stays in the list.
    if (!stored)
        d.ledger.deleteTime(d.ledger.state().clockTimes().at(0).clockId);
    QStringList lines;
    // Connected after the first record was dealt with, so the list holds nothing but what bringing
    // the time back says.
    connect(&d.desk, &SendDesk::statusLine, [&](const QString &line) { lines << line; });
    QString askedFor;
    // The oldest entry, the time's own: a deletion entry stands above it.
    const quint64 sentId = d.ledger.state().sentEntry(d.ledger.state().sentCount() - 1).id;
    // Only a stored time brings up the question, which names its clock line and number. After a
    // refusal the portal has nothing under that number, so the time comes back unasked and
    // askedFor stays empty.
    const bool back = d.desk.bringBack(sentId, [&](const SentEntry &entry, const QString &line) {
        askedFor = line + " " + entry.startNumber;
        return yes;
    });
    QCOMPARE(askedFor, stored ? QString("10:01:04.00 21") : QString());
    QCOMPARE(back, !stored || yes);
    QCOMPARE(d.ledger.state().clockTimes().size(), back ? 1 : 0);
    if (back) {
        // A time that was stored remembers the number it was stored under and the operator is told
        // it once more. A refused one comes back without either.
        QCOMPARE(d.ledger.state().clockTimes().at(0).storedUnder,
                 stored ? QString("21") : QString());
        QCOMPARE(lines.size(), stored ? 1 : 0);
        if (stored)
            QVERIFY(lines.at(0).contains("unter Startnummer 21"));
    }
}

void TestSendDesk::stagePollCarriesTheNewestCursor()
{
    Desk d;
    QVERIFY(d.desk.setStageWatch(true));
    d.desk.tick();
    auto polls = d.worker.ofKind("poll");
    QCOMPARE(polls.size(), 1);
    // The first poll has no cursor yet and leaves the field out altogether, which asks for the
    // stage from its beginning.
    QVERIFY(!polls.at(0).body.hasQueryItem("updated_at"));
    QStringList rows;
    connect(&d.desk, &SendDesk::drivingTimeShown, [&](const QString &row) { rows << row; });
    d.worker.answer(polls.at(0), 200,
                    R"({"updated_at":"2026-12-17 10:02:00","startnummer":"7","fahrtzeit":"1:02.3",)"
                    R"("status":"gestartet"})");
    QCOMPARE(rows.size(), 1);
    logged.clear();
    // Listening starts after the first poll was answered. The next poll is the first to carry the
    // cursor, and the line looked for below is logged with it.
    qInstallMessageHandler(keepLog);
    d.desk.tick();
    polls = d.worker.ofKind("poll");
    QCOMPARE(polls.size(), 2);
    // The cursor is the updated_at of the last change, handed back as the timing service wrote it.
    QCOMPARE(polls.at(1).body.queryItemValue("updated_at", QUrl::FullyDecoded),
             QString("2026-12-17 10:02:00"));
    // The cursor is logged when it moves, not again at every poll that carries it.
    d.worker.answer(polls.at(1), 200, "{}");
    d.desk.tick();
    qInstallMessageHandler(nullptr);
    // "{}" holds no change, so the third poll carries the same cursor as the second. Two polls
    // with it, one line in the log.
    QCOMPARE(d.worker.ofKind("poll").size(), 3);
    QCOMPARE(logged.filter("WP Status ab 2026-12-17 10:02:00").size(), 1);
}

namespace {

QByteArray change(const char *updatedAt, const char *number, const char *time, const char *status)
{
    // Pastes the values into the JSON as they are, without escaping, so they must not contain
    // quotes or backslashes. The same shape serves as the answer to a poll, a start and a finish.
    return QByteArray(R"({"updated_at":")") + updatedAt + R"(","startnummer":")" + number +
           R"(","fahrtzeit":")" + time + R"(","status":")" + status + R"("})";
}

} // namespace

void TestSendDesk::stageCursorIsTheWatchsOwn_data()
{
    // What comes after a first poll answered with change "5" (a start of car 7), and the cursor
    // of the next poll ("<none>": without one).
    // How many "stage" events the journal got: one for each car's start or finish heard of that
    // this station's own records (journaled as records) did not tell already.
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<int>("stageEvents");
    // Two changes heard from the timing service, the start of 7 and the finish of 8, and neither
    // is a record of this station: two events, and the cursor moves on to "6".
    QTest::newRow("poll reply") << "poll"
                                << "6" << 2;
    // The answer to a start moves the cursor as a poll does. The start of 9 is this station's own
    // record, though, so it adds no second "stage" event.
    QTest::newRow("start reply") << "start"
                                 << "6" << 1;
    // This reply has an empty updated_at, the next row's has none. In both the cursor must stay at
    // "5": taking over an empty one would lose the place reached.
    QTest::newRow("finish reply") << "finish"
                                  << "5" << 1;
    QTest::newRow("finish reply without cursor") << "finish-bare"
                                                 << "5" << 1;
    QTest::newRow("empty poll reply") << "empty"
                                      << "5" << 1;
    QTest::newRow("the same change again") << "again"
                                           << "5" << 1;
    // The cursor is not brought back from the journal. The new desk asks from the beginning and so
    // hears of changes made while it was off.
    QTest::newRow("restart") << "restart"
                             << "<none>" << 1;
}

void TestSendDesk::stageCursorIsTheWatchsOwn()
{
    QFETCH(QString, then);
    QFETCH(QString, cursor);
    QFETCH(int, stageEvents);
    // Held by pointer because the restart case replaces the whole desk, its worker and its ledger
    // included.
    auto d = std::make_unique<Desk>(then == "start" ? QStringLiteral("START A-B")
                                                    : QStringLiteral("ZIEL"));
    struct Collect : JournalSink
    {
        // No header is written first: the lines are read back as single events by journalEvents,
        // not as a whole journal.
        void write(const JournalEvent &event) override { lines += journalLine(event); }
        QByteArray lines;
    } journal;
    d->ledger.setJournal(&journal);
    QVERIFY(d->desk.setStageWatch(true));
    d->desk.tick();
    d->worker.answer(d->worker.ofKind("poll").at(0), 200,
                     change("5", "7", "10:00:00.0", "gestartet"));
    if (then == "poll") {
        d->desk.tick();
        d->worker.answer(d->worker.ofKind("poll").at(1), 200,
                         change("6", "8", "1:02.3", "im Ziel"));
    } else if (then == "empty") {
        d->desk.tick();
        d->worker.answer(d->worker.ofKind("poll").at(1), 200, "{}");
    } else if (then == "again") {
        d->desk.tick();
        d->worker.answer(d->worker.ofKind("poll").at(1), 200,
                         change("5", "7", "10:00:00.0", "gestartet"));
    } else if (then == "start") {
        // Early start reports are off here, so the first "mypost" is the start time for the timing
        // service. Its answer gives 10:01:00.0 for the 10:01:04.00 of the clock.
        d->enter(QStringLiteral("10:01:04.00"), QStringLiteral("9"));
        d->worker.answer(d->worker.ofKind("mypost").at(0), 200,
                         change("6", "9", "10:01:00.0", "gestartet"));
    } else if (then.startsWith("finish")) {
        // The fixture's time type is ZIEL here, so Enter also sends the finish to the timing
        // service, as a "put".
        d->enter(QStringLiteral("10:01:02.30"), QStringLiteral("7"));
        d->worker.answer(d->worker.ofKind("put").at(0), 200,
                         then == "finish" ? change("", "7", "1:02.3", "im Ziel")
                                          : R"({"startnummer":"7","fahrtzeit":"1:02.3"})");
    } else if (then == "restart") {
        // A new desk reads the journal back: it knows the start, and asks from the beginning.
        d = std::make_unique<Desk>();
        // The new desk is not connected to the journal, so what it does from here on adds nothing
        // to the lines counted at the end.
        d->desk.recallStages(journalEvents(journal.lines), QDate::currentDate());
        QVERIFY(d->desk.stageState().car("3", "7"));
        QVERIFY(d->desk.stageState().car("3", "7")->started);
        QVERIFY(d->desk.setStageWatch(true));
    }
    // Counted again here because the cases differ: none after a restart, as the new desk has a new
    // worker, and one or two otherwise. The tick must add exactly one.
    const int polls = d->worker.ofKind("poll").size();
    d->desk.tick();
    const auto sent = d->worker.ofKind("poll");
    QCOMPARE(sent.size(), polls + 1);
    const QUrlQuery &body = sent.last().body;
    QCOMPARE(body.hasQueryItem("updated_at") ? body.queryItemValue("updated_at")
                                             : QStringLiteral("<none>"),
             cursor);
    // What the timing service told is in the journal, once each.
    QCOMPARE(int(journal.lines.count(R"("event":"stage")")), stageEvents);
}

void TestSendDesk::checksAtEnterWarnAfterSending_data()
{
    // Stage history as timing service poll replies, the number typed at the finish, the warning
    // ("" for none).
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("warning");
    // The starts of 7 and 8 give the desk something to compare with. Without them it could not
    // call 21 a car that hasn't started.
    const QList<QByteArray> started{change("1", "7", "10:00:00.0", "gestartet"),
                                    change("2", "8", "10:01:00.0", "gestartet")};
    QTest::newRow("a good finish") << started << "7"
                                   << "";
    QTest::newRow("not started") << started << "21"
                                 << "Startnummer 21: kein Start in WP 3 bekannt";
    // When no start of the stage is known at all, a missing one says nothing about car 21. A
    // warning here would come for every car at a station that hears no starts.
    QTest::newRow("no starts known") << QList<QByteArray>{} << "21"
                                     << "";
    // The third change reports 7 at the finish. The warning names the source and the driving time,
    // so the operator can see which of the two entries is right.
    QTest::newRow("finished already")
        << started + QList<QByteArray>{change("3", "7", "1:00.0", "im Ziel")} << "7"
        << "Startnummer 7: in WP 3 schon im Ziel (Zeitnahmedienst, Fahrtzeit 1:00.0)";
}

void TestSendDesk::checksAtEnterWarnAfterSending()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QString, number);
    QFETCH(QString, warning);
    Desk d;
    QVERIFY(d.desk.setStageWatch(true));
    // A reply needs a poll to belong to, so each one gets its own tick. Answering before the next
    // tick matters, since last() must be the poll that is still open.
    for (const QByteArray &reply : replies) {
        d.desk.tick();
        d.worker.answer(d.worker.ofKind("poll").last(), 200, reply);
    }
    QStringList lines;
    connect(&d.desk, &SendDesk::statusLine, [&](const QString &line) { lines << line; });
    // The check only warns, so the outcome is Sent in every row, and the portal and the timing
    // service both get the number as typed.
    QCOMPARE(d.enter(QStringLiteral("10:01:02.30"), number), SendDesk::Outcome::Sent);
    // Sent as it would be without the check.
    QCOMPARE(d.records().size(), 1);
    QCOMPARE(item(d.records().at(0), "STARTNUMMER"), number);
    QCOMPARE(item(d.worker.ofKind("put").at(0), "startnummer"), number);
    // The same text goes to the status line and to the board, once each.
    QCOMPARE(lines, warning.isEmpty() ? QStringList{} : QStringList{warning});
    QCOMPARE(d.notices.current().text, warning);
    // Its own confirmation leaves the warning standing.
    d.worker.answer(d.records().at(0), 200, R"({"status":201,"msg":"ok"})");
    QCOMPARE(d.notices.current().text, warning);
    if (!warning.isEmpty())
        QCOMPARE(d.notices.current().kind, NoticeBoard::Kind::Alert);

    // The same number again, from this station's own records alone.
    Desk alone;
    // Without a timing service there are no polls to learn from. What is left is the station's own
    // knowledge: the portal's confirmation of the first record.
    alone.desk.setTimingService(QString());
    alone.enter(QStringLiteral("10:15:03.20"), QStringLiteral("21"));
    alone.worker.answer(alone.records().at(0), 200, R"({"status":201,"msg":"ok"})");
    alone.enter(QStringLiteral("10:15:09.00"), QStringLiteral("21"));
    QCOMPARE(alone.records().size(), 2);
    // The time named is the first one, 10:15:03.20, cut to whole seconds, and not the 10:15:09.00
    // just sent. The second record went out all the same.
    QCOMPARE(alone.notices.current().text,
             QString("Startnummer 21: in WP 3 ZIEL schon gespeichert um 10:15:03"));
}

void TestSendDesk::correctedFinishNamesTheOldOne()
{
    Desk d;
    QVERIFY(d.desk.setStageWatch(true));
    d.enter(QStringLiteral("10:15:03.20"), QStringLiteral("14"));
    d.worker.answer(d.records().at(0), 200, R"({"status":201,"msg":"ok"})");
    const quint64 sentId = d.ledger.state().sentEntry(0).id;
    QVERIFY(d.desk.bringBack(sentId, [](const SentEntry &, const QString &) { return true; }));
    QStringList lines;
    // Connected after the time was brought back, so the line about that isn't among those checked.
    connect(&d.desk, &SendDesk::statusLine, [&](const QString &line) { lines << line; });
    // No new clock line: Enter takes the time brought back. No question is passed and it is still
    // Sent, unlike a held time; the operator was already asked when it was brought back.
    QCOMPARE(d.confirm(QStringLiteral("15")), SendDesk::Outcome::Sent);
    // The timing service gets the finish under the new number, and is told of the old one.
    const auto puts = d.worker.ofKind("put");
    QCOMPARE(puts.size(), 2);
    QCOMPARE(item(puts.at(1), "startnummer"), QString("15"));
    // The same finish time under another number shows that this is a correction and not a second
    // finish.
    QCOMPARE(item(puts.at(1), "zielzeit"), item(puts.at(0), "zielzeit"));
    const QString text = "Zeitnahmedienst: Ziel von Startnummer 14 um 10:15:03 dort löschen "
                         "lassen (jetzt unter Startnummer 15 gesendet)";
    QVERIFY2(lines.contains(text), qPrintable(lines.join('|')));
    QCOMPARE(d.notices.current().text, text);
    // 14 is no longer stored twice when it comes again.
    d.enter(QStringLiteral("10:16:00.00"), QStringLiteral("14"));
    // The record under 15 has taken the place of the one under 14, so 14 counts as free again. A
    // warning here would be about a finish that was given to another car.
    QVERIFY(!d.notices.current().text.contains("schon gespeichert"));
}

void TestSendDesk::earlyStartToldWithItsSize()
{
    Desk d(QStringLiteral("START A-B"));
    d.desk.setEarlyStartReports(true);
    QStringList lines;
    connect(&d.desk, &SendDesk::statusLine, [&](const QString &line) { lines << line; });
    d.enter(QStringLiteral("10:13:53.41"), QStringLiteral("15"));
    // The start counts for 10:14:00, which is 36000 + 840 = 36840. The clock showed 53.41 s, so
    // 6.59 s were missing, told as 6,6 with a decimal comma.
    QCOMPARE(item(d.records().at(0), "ZEIT"), QString("36840.0"));
    QCOMPARE(lines,
             QStringList{"Startnummer 15: Frühstart 6,6 s: 10:13:53.41 gesendet als 10:14:00"});
    // The report's answer too.
    d.worker.answer(d.worker.ofKind("mypost").at(0), 200,
                    R"({"status":201,"msg":"Meldung gespeichert"})");
    QCOMPARE(lines.last(),
             QString("Frühstartmeldung Startnummer 15 gespeichert: Meldung gespeichert"));
    // A start on its own minute is none.
    lines.clear();
    // Three seconds after the full minute is a start for 10:15 itself, not an early one for 10:16,
    // so no line comes.
    d.enter(QStringLiteral("10:15:03.00"), QStringLiteral("16"));
    QCOMPARE(lines, QStringList{});
}

void TestSendDesk::stageWatchNeedsATimingService()
{
    Desk d;
    // The fixture sets a timing service, so it is taken away again first.
    d.desk.setTimingService(QString());
    QSignalSpy shown(&d.desk, &SendDesk::stageWatchChanged);
    QVERIFY(!d.desk.setStageWatch(true));
    QVERIFY(!d.desk.stageWatchOn());
    // One signal comes although the watch was off before and still is. A button the operator has
    // pressed shows on by itself and needs it to return to off.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toBool(), false); // the button goes back to off
    QVERIFY(d.notices.current().text.startsWith(QStringLiteral("Kein Zeitnahmedienst")));
    d.desk.setTimingService(QStringLiteral("https://timing.test"));
    QVERIFY(d.desk.setStageWatch(true));
    QVERIFY(d.desk.stageWatchOn());
    QVERIFY(d.desk.setStageWatch(false));
    QVERIFY(!d.desk.stageWatchOn());
}

void TestSendDesk::heldChecksWaitForTheRelease_data()
{
    // The event kept at the start ("" for none), what comes first after it, and the addresses
    // checked then, in order.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("checked");

    const QString ev = "https://portal.test/ev/api.php";
    const QString ev2 = "https://portal.test/ev2/api.php";
    // A kept event is read at the start, but its checks are held back; releasing them sends the
    // one for its address.
    QTest::newRow("released") << "ev"
                              << "release" << QStringList{ev};
    QTest::newRow("the next tick") << "ev"
                                   << "tick" << QStringList{ev};
    // The held check of the kept event goes out before the new event's, so both addresses are
    // checked, the kept one first. The same holds for a file.
    QTest::newRow("the operator's event data") << "ev"
                                               << "event data" << QStringList{ev, ev2};
    QTest::newRow("the operator's file") << "ev"
                                         << "file" << QStringList{ev, ev2};
    QTest::newRow("nothing kept") << ""
                                  << "release" << QStringList{};
    QTest::newRow("nothing kept, a file") << ""
                                          << "file" << QStringList{ev2};
    // This directory would lead out of its place in the address, so the kept event is not taken
    // and there is nothing to check when the release comes.
    QTest::newRow("a refused event kept") << "../ev"
                                          << "release" << QStringList{};
}

void TestSendDesk::heldChecksWaitForTheRelease()
{
    QFETCH(QString, kept);
    QFETCH(QString, then);
    QFETCH(QStringList, checked);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("ereignis.konf"));
    // keepEvent returns an error text, and an empty one means that the file was written. With no
    // event to keep, the path stays without a file.
    if (!kept.isEmpty())
        QVERIFY(keepEvent(path, {{QStringLiteral("https://portal.test/"), kept, QStringLiteral("k"),
                                  QStringLiteral("3"), QStringLiteral("ZIEL"),
                                  QStringLiteral("https://timing.test")},
                                 false,
                                 QDate::currentDate()})
                    .isEmpty());
    TimeLedger ledger;
    RecordingWorker worker;
    NoticeBoard notices;
    SendDesk desk(ledger, worker, notices);
    desk.keepEventAt(path);
    // Reading the kept event must not send anything yet; what sends the checks is one of the steps
    // below.
    QVERIFY(worker.sent.isEmpty());
    if (then == "release")
        desk.releaseChecks();
    else if (then == "tick")
        desk.tick();
    else if (then == "event data")
        desk.takeEventData({QStringLiteral("https://portal.test/"), QStringLiteral("ev2"),
                            QStringLiteral("k"), QStringLiteral("https://timing.test"), true});
    else
        QVERIFY(desk.takeConfiguration({QStringLiteral("https://portal.test/"),
                                        QStringLiteral("ev2"), QStringLiteral("k"), QString(),
                                        QString(), QStringLiteral("https://timing.test")})
                    .isEmpty());
    QStringList asked;
    for (const RecordingWorker::Sent &check : worker.ofKind("checkurl"))
        asked << check.location;
    QCOMPARE(asked, checked);
    // The address and the access are checked as a pair, so there are as many of one as of the
    // other.
    QCOMPARE(worker.ofKind("checkaccess").size(), checked.size());
    // Released once: a tick after it sends no second round while the check is open.
    desk.tick();
    QCOMPARE(worker.ofKind("checkurl").size(), checked.size());
}

// The event read back at a start is not written again; what the operator changes then is.
void TestSendDesk::keptEventIsNotWrittenBack()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("ereignis.konf"));
    QVERIFY(keepEvent(path, {{QStringLiteral("https://portal.test/"), QStringLiteral("ev"),
                              QStringLiteral("k"), QStringLiteral("3"), QStringLiteral("ZIEL"),
                              QString()},
                             true,
                             QDate::currentDate()})
                .isEmpty());
    // A time far in the past shows a write without doubt. Had the file kept its own time, a write
    // within the same clock step could go unnoticed.
    const QDateTime longAgo(QDate(2020, 1, 1), QTime(12, 0));
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    {
        // The file is open for writing because setting its time needs that, and the block closes
        // it before the desk reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
#ifndef Q_OS_WIN
        // Widened by someone since: it holds the key, so the start narrows it again.
        QVERIFY(file.setPermissions(ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
#endif
    }
    TimeLedger ledger;
    RecordingWorker worker;
    NoticeBoard notices;
    SendDesk desk(ledger, worker, notices);
    desk.keepEventAt(path);
    QCOMPARE(desk.configuration().eventDirectory, QString("ev"));
    QVERIFY(desk.event().earlyStartReports);
    // Narrowing the permissions doesn't touch the time of modification, so the old time here means
    // that the content was not written again.
    QCOMPARE(QFileInfo(path).lastModified(), longAgo);
#ifndef Q_OS_WIN
    // Qt reports what the current user may do in bits of their own, next to the owner's. They are
    // masked out, so that the owner, group and other bits alone are compared.
    const QFileDevice::Permissions userBits =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(int(QFile::permissions(path) & ~userBits), int(ownerOnly));
#endif
    desk.chooseStage(QStringLiteral("5"));
    // Choosing a stage writes the file at once, and reading it back shows the new stage.
    QVERIFY(QFileInfo(path).lastModified() != longAgo);
    QCOMPARE(readKeptEvent(path)->configuration.stage, QString("5"));
}

void TestSendDesk::keptEventOfAnotherDayWaits_data()
{
    QTest::addColumn<int>("keptDaysAgo"); // -1: a file without a day
    QTest::addColumn<QString>("then");    // what the operator does next
    QTest::addColumn<bool>("used");
    QTest::newRow("today's") << 0 << "" << true;
    QTest::newRow("yesterday's") << 1 << "" << false;
    QTest::newRow("a week old") << 7 << "" << false;
    // Choosing a stage doesn't vouch for the event as a whole, so it goes on waiting. Confirming
    // it, setting the event data or loading a file does.
    QTest::newRow("a week old, a stage chosen") << 7 << "stage" << false;
    QTest::newRow("a week old, confirmed") << 7 << "confirm" << true;
    QTest::newRow("a week old, the event data set") << 7 << "event data" << true;
    QTest::newRow("a week old, a file loaded") << 7 << "file" << true;
    // A day ahead counts as another day too, as after a wrong computer clock. It is -3 because -1
    // is taken for a file without a day.
    QTest::newRow("of a day to come") << -3 << "" << false;
    QTest::newRow("without a day") << -1 << "" << false;
    QTest::newRow("without a day, confirmed") << -1 << "confirm" << true;
}

// A kept event of another day is shown but not used: no check, no record, no stage poll carries
// its key, and Enter is refused as without an event, until the operator confirms it, sets the
// event data or loads a file; then it is today's, in the file too.
void TestSendDesk::keptEventOfAnotherDayWaits()
{
    QFETCH(int, keptDaysAgo);
    QFETCH(QString, then);
    QFETCH(bool, used);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("ereignis.konf"));
    const QDate today = QDate::currentDate();
    // Counts backwards from today: 7 is a week ago and -3 is three days ahead. -1 gives an invalid
    // date, which keeps the event without a day.
    const QDate keptDay = keptDaysAgo == -1 ? QDate() : today.addDays(-keptDaysAgo);
    QVERIFY(keepEvent(path, {{QStringLiteral("https://portal.test/"), QStringLiteral("ev"),
                              QStringLiteral("schluessel-7"), QStringLiteral("3"),
                              QStringLiteral("ZIEL"), QStringLiteral("https://timing.test")},
                             false,
                             keptDay})
                .isEmpty());
    TimeLedger ledger;
    RecordingWorker worker;
    NoticeBoard notices;
    SendDesk desk(ledger, worker, notices);
    desk.keepEventAt(path);
    const QString address = QStringLiteral("https://portal.test/ev/api.php");
    const bool waits = keptDaysAgo != 0;
    QCOMPARE(desk.keptEventAwaitsConfirmation(), waits);
    // While it waits, the event has no address to send to; the address is given separately for
    // display. Code that sends by eventAddress() thus finds none until the event is confirmed.
    QCOMPARE(desk.eventAddress(), waits ? QString() : address);
    QCOMPARE(desk.waitingEventAddress(), waits ? address : QString());
    QCOMPARE(desk.eventDay(), keptDay);
    // Shown as it was kept.
    QCOMPARE(desk.event().stage, QString("3"));

    // The step of the operator, none for an empty word. The file names just the event directory,
    // the same one as before; loading it still counts as a decision for this event, and the stage
    // stays 3.
    if (then == "stage")
        desk.chooseStage(QStringLiteral("5"));
    else if (then == "confirm")
        desk.confirmKeptEvent();
    else if (then == "event data")
        desk.takeEventData({QStringLiteral("https://portal.test/"), QStringLiteral("ev"),
                            QStringLiteral("schluessel-7"), QStringLiteral("https://timing.test"),
                            true});
    else if (then == "file")
        QVERIFY(desk.takeConfiguration({QString(), QStringLiteral("ev"), QString(), QString(),
                                        QString(), QString()})
                    .isEmpty());
    // Even an explicit release and a tick must not send the checks of an event that waits, since
    // they would carry its key.
    desk.releaseChecks();
    desk.tick();
    QCOMPARE(desk.keptEventAwaitsConfirmation(), !used);
    QCOMPARE(desk.eventAddress(), used ? address : QString());
    QCOMPARE(worker.ofKind("checkurl").size(), used ? 1 : 0);
    QCOMPARE(worker.ofKind("checkaccess").size(), used ? 1 : 0);

    // The watch can't be turned on for a waiting event, so the tick after it sends no poll, and
    // the notice says why.
    QCOMPARE(desk.setStageWatch(true), used);
    desk.tick();
    QCOMPARE(worker.ofKind("poll").size(), used ? 1 : 0);
    if (!used)
        QVERIFY2(notices.current().text.contains("nicht bestätigt"),
                 qPrintable(notices.current().text));

    ledger.receiveClockLine(QStringLiteral("14:03:27.41"));
    // Number and time are both there, so what is refused here is the event alone.
    QCOMPARE(desk.confirm(QStringLiteral("17"), {}),
             used ? SendDesk::Outcome::Sent : SendDesk::Outcome::Refused);
    QCOMPARE(worker.ofKind("post").size(), used ? 1 : 0);
    if (!used)
        // As the desk shows every text: other tests here made "k" a secret.
        QCOMPARE(notices.current().text, shownOutsideText(QStringLiteral("kein Server angegeben")));
    // The day it was last set or confirmed; a stage chosen meanwhile leaves it.
    const std::optional<KeptEvent> kept = readKeptEvent(path);
    QVERIFY(kept);
    // The day in the file moves to today only together with the use of the event. With a stage
    // chosen the file has the new stage and still the old day, so the next start would wait again.
    QCOMPARE(kept->day, used ? today : keptDay);
    QCOMPARE(kept->configuration.stage, QString(then == "stage" ? "5" : "3"));
}

namespace {

const QByteArray storedBody = R"({"status":201,"msg":"Zeit gespeichert"})";
// A refusal in the body of an HTTP 200 answer: the portal was reached but stored nothing, and the
// time is held.
const QByteArray refusedBody = R"({"status":400,"msg":"Zeit bereits vorhanden"})";

// The clock line of the record the desk sent last, by its time value.
QString lastValue(const Desk &d)
{
    return item(d.records().last(), "ZEIT");
}

} // namespace

// While the operator reads a question, the lists move: another record is answered or fails. The
// answer to the question acts on the time it was asked about, or, gone, on nothing.
void TestSendDesk::questionActsOnItsOwnTime_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("outcome"); // SendDesk::Outcome; -1 for a bring-back that took place
    QTest::newRow("stored time brought back, another record fails") << "stored"
                                                                    << "another fails" << -1;
    QTest::newRow("held time, another record fails")
        << "held"
        << "another fails" << int(SendDesk::Outcome::Sent);
    QTest::newRow("held time, another record is stored")
        << "held"
        << "another stored" << int(SendDesk::Outcome::Sent);
    QTest::newRow("held time deleted meanwhile")
        << "held"
        << "the time deleted" << int(SendDesk::Outcome::Gone);
    QTest::newRow("foreign failure entry, another record fails")
        << "foreign"
        << "another fails" << int(SendDesk::Outcome::Sent);
    QTest::newRow("Sendepuffer senden, another record fails")
        << "unreachable"
        << "another fails" << int(SendDesk::Outcome::Sent);
}

void TestSendDesk::questionActsOnItsOwnTime()
{
    QFETCH(QString, question);
    QFETCH(QString, meanwhile);
    QFETCH(int, outcome);
    Desk d;
    const bool held = question == "held";
    // In these two cases the records of 20 and 21 must end as failure entries, because the
    // question is about sending entries again.
    const bool failing = question == "foreign" || question == "unreachable";
    // Car 20 has its answer; 21 is answered as the case needs once 22 is on its way too, so
    // that 22's answer can come while the question is open.
    d.enter(QStringLiteral("10:00:20.00"), QStringLiteral("20"));
    if (failing)
        d.worker.answer(d.records().at(0), 0, {}, QNetworkReply::TimeoutError);
    else
        d.worker.answer(d.records().at(0), 200, storedBody);
    d.enter(QStringLiteral("10:00:21.00"), QStringLiteral("21"));
    // Taken right after 21's Enter, while its time is the latest from the clock. After the next
    // line this would be the time of 22.
    const quint64 asked = d.ledger.state().lastClockId();
    // In the held case 21 is not answered yet. Once refused, its time would be on top, and the
    // Enter for 22 would ask about it instead of sending 22.
    if (!held) {
        if (failing)
            d.worker.answer(d.records().at(1), 0, {}, QNetworkReply::TimeoutError);
        else
            d.worker.answer(d.records().at(1), 200, storedBody);
    }
    // 20 and 21 were sent for the event "ev" and have failed, so changing to "other" makes their
    // entries foreign ones.
    if (question == "foreign")
        // Another event now: the entries of the one before go only when asked.
        QVERIFY(d.desk
                    .takeConfiguration({QStringLiteral("https://portal.test/"),
                                        QStringLiteral("other"), QStringLiteral("k+y"),
                                        QStringLiteral("3"), QStringLiteral("ZIEL"), QString()})
                    .isEmpty());
    d.enter(QStringLiteral("10:00:22.00"), QStringLiteral("22"));
    const RecordingWorker::Sent of22 = d.records().last();
    QCOMPARE(item(of22, "STARTNUMMER"), QString("22"));
    // Now that 22 is on its way, 21 can be refused. Its time is held on top and becomes what the
    // next question is about.
    if (held)
        d.worker.answer(d.records().at(1), 200, refusedBody);
    const int recordsBefore = d.records().size();
    // Called from inside the questions below, so the lists change while the desk waits for the
    // answer. An index or reference taken before the question would point at something else by
    // then.
    const auto moveTheLists = [&] {
        if (meanwhile == "the time deleted")
            d.ledger.deleteTime(asked);
        else if (meanwhile == "another fails")
            d.worker.answer(of22, 0, {}, QNetworkReply::TimeoutError);
        else
            d.worker.answer(of22, 200, storedBody);
    };
    int got = -1;
    if (question == "stored") {
        // The sent list has the newest on top: 22 is in row 0, 21 in row 1 and 20 in row 2. The id
        // stays with the entry when rows move, the row number doesn't.
        const quint64 sentId = d.ledger.state().sentEntry(1).id;
        QCOMPARE(d.ledger.state().sentEntryWithId(sentId)->startNumber, QString("21"));
        QVERIFY(d.desk.bringBack(sentId, [&](const SentEntry &entry, const QString &line) {
            moveTheLists();
            return entry.startNumber == "21" && line == "10:00:21.00";
        }));
    } else if (held) {
        got = int(d.desk.confirm(QStringLiteral("12"),
                                 [&](const OpenClockTime &time, const QString &, const QString &) {
                                     // The lists move before the answer is given. The answer is
                                     // yes only if the question showed the time it should, so a
                                     // wrong time ends as Declined and fails the comparison with
                                     // the outcome.
                                     moveTheLists();
                                     return time.clockId == asked;
                                 }));
    } else if (question == "foreign") {
        // Entries are sent again by their record id, which is looked up by the clock id of 21, as
        // 20 has an entry as well.
        quint64 entryOf21 = 0;
        for (const FailureEntry &entry : d.ledger.state().failures())
            if (entry.clockId == asked)
                entryOf21 = entry.recordId;
        got = int(d.desk.resendFailure(
            entryOf21, [&](const QVector<FailureEntry> &entries, const QStringList &) {
                moveTheLists();
                return entries.size() == 1 && entries.at(0).clockId == asked;
            }));
    } else {
        // The portal has to be known as unreachable, or resendAll would send without a question.
        d.worker.answer(d.worker.ofKind("checkurl").last(), 0, {}, QNetworkReply::TimeoutError);
        QCOMPARE(d.desk.reachability(), SendDesk::Reachability::Unreachable);
        d.desk.resendAll([&](int entries) {
            moveTheLists();
            // The count was made before 22 failed, so it is 2. The yes covers these two and not a
            // third entry the operator wasn't told of.
            return entries == 2;
        });
        // The result of resendAll isn't looked at; the checks after this line take its place, and
        // the value only satisfies the common comparison below.
        got = int(SendDesk::Outcome::Sent);
        // The two asked about went, oldest first; the one that failed meanwhile waits.
        QCOMPARE(d.records().size(), recordsBefore + 2);
        QCOMPARE(item(d.records().at(recordsBefore), "STARTNUMMER"), QString("20"));
        QCOMPARE(item(d.records().at(recordsBefore + 1), "STARTNUMMER"), QString("21"));
        QCOMPARE(d.ledger.state().failures().size(), 1);
        QCOMPARE(d.ledger.state().failures().at(0).startNumber, QString("22"));
    }
    QCOMPARE(got, outcome);
    if (question == "stored") {
        // Car 21's time on top, not 20's.
        QCOMPARE(d.ledger.state().topmostTime(), asked);
        QCOMPARE(d.ledger.state().clockTime(asked)->storedUnder, QString("21"));
    } else if (outcome == int(SendDesk::Outcome::Sent) && question != "unreachable") {
        // The record that went is the asked time's: 10:00:21.0 is 36021.0.
        QCOMPARE(d.records().size(), recordsBefore + 1);
        // 10:00:21 is 36000 + 21 = 36021. The values of 20 and 22 would be 36020.0 and 36022.0, so
        // a wrong time would show here.
        QCOMPARE(lastValue(d), QString("36021.0"));
    } else if (outcome == int(SendDesk::Outcome::Gone)) {
        // The time was deleted while the question was open, so the yes sends nothing, not even the
        // next time in the list, and the operator is told.
        QCOMPARE(d.records().size(), recordsBefore);
        QVERIFY(d.notices.current().text.contains("nicht mehr da"));
    }
}

// Three records on their way, answered in another order than sent: each answer settles its own
// time.
void TestSendDesk::answersOutOfOrderFindTheirOwnTimes()
{
    Desk d;
    d.enter(QStringLiteral("10:00:20.00"), QStringLiteral("20"));
    d.enter(QStringLiteral("10:00:21.00"), QStringLiteral("21"));
    d.enter(QStringLiteral("10:00:22.00"), QStringLiteral("22"));
    // Lists the numbers of the records still without an answer. The comparisons below count on
    // them coming in the order they were sent.
    const auto waiting = [&] {
        QStringList numbers;
        for (const auto &record : d.ledger.state().recordsInFlight())
            numbers << record.second.entry.startNumber;
        return numbers;
    };
    // The answer for 21 comes first although 20 was sent before it. An answer must be matched by
    // its record and not by taking the oldest one waiting.
    d.worker.answer(d.records().at(1), 200, storedBody);
    QCOMPARE(waiting(), (QStringList{"20", "22"}));
    d.worker.answer(d.records().at(0), 0, {}, QNetworkReply::TimeoutError);
    QCOMPARE(waiting(), QStringList{"22"});
    QCOMPARE(d.ledger.state().failures().size(), 1);
    // A copy, because the entry leaves the list when it is sent again, and its record id is needed
    // for that.
    const FailureEntry failure = d.ledger.state().failures().at(0);
    QCOMPARE(failure.startNumber, QString("20"));
    QCOMPARE(failure.clockLine, QString("10:00:20.00"));
    QVERIFY(d.notices.current().text.contains("Startnummer 20"));
    d.worker.answer(d.records().at(2), 200, storedBody);
    QVERIFY(waiting().isEmpty());
    QVERIFY(d.ledger.state().clockTimes().isEmpty());
    QStringList stored;
    for (int row = 0; row < d.ledger.state().sentCount(); ++row)
        if (d.ledger.state().sentEntry(row).look == SentEntry::Confirmed)
            stored << d.ledger.state().sentEntry(row).startNumber;
    // The newest stands first, so 22 comes before 21. 20 is in the list too but not as Confirmed,
    // and so is left out.
    QCOMPARE(stored, (QStringList{"22", "21"}));
    // Another car's record stored ends nothing said of 20; sent again, 20's entry ends it.
    QVERIFY(d.notices.current().text.contains("Startnummer 20"));
    QCOMPARE(d.desk.resendFailure(failure.recordId), SendDesk::Outcome::Sent);
    // The notice ends as soon as the record goes out again; its answer hasn't come yet. A new
    // failure would raise a new notice.
    QVERIFY(d.notices.current().isEmpty());
}

void TestSendDesk::heldTimeGoesWithItsOwnStage_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("otherEvent"); // what the question says of the event
    QTest::newRow("another stage and time type") << "stage"
                                                 << "";
    QTest::newRow("another event") << "event"
                                   << "für https://portal.test/ev/api.php";
}

// Held by the portal under WP 3 ZIEL, a time goes out again as WP 3 ZIEL, whatever the selectors
// show now; held for another event, the question says so.
void TestSendDesk::heldTimeGoesWithItsOwnStage()
{
    QFETCH(QString, change);
    QFETCH(QString, otherEvent);
    Desk d;
    d.enter(QStringLiteral("10:01:04.00"), QStringLiteral("21"));
    // The refusal holds the time together with the stage and the time type it was sent with,
    // before both selectors are changed.
    d.worker.answer(d.records().at(0), 200, refusedBody);
    d.desk.chooseStage(QStringLiteral("4"));
    d.desk.chooseTimeType(QStringLiteral("START A-B"));
    if (change == "event")
        QVERIFY(
            d.desk
                .takeConfiguration({QStringLiteral("https://portal.test/"), QStringLiteral("other"),
                                    QStringLiteral("k+y"), QStringLiteral("4"),
                                    QStringLiteral("START A-B"), QString()})
                .isEmpty());
    QString asked;
    QString toldOfEvent;
    // The yes is given whatever the question says. What it said is kept and compared afterwards,
    // so a wrong text shows up as such and not as a declined Enter.
    QCOMPARE(d.desk.confirm(QStringLiteral("12"),
                            [&](const OpenClockTime &time, const QString &, const QString &why) {
                                asked = time.heldStage + " " + time.heldTimeType;
                                toldOfEvent = why;
                                return true;
                            }),
             SendDesk::Outcome::Sent);
    QCOMPARE(asked, QString("3 ZIEL"));
    // With the event unchanged the reason is empty: the change of stage and time type alone gives
    // the question nothing to add about the event.
    QCOMPARE(toldOfEvent, otherEvent);
    const auto sent = d.records().last();
    QCOMPARE(item(sent, "WP_LAUF_NR"), QString("3"));
    QCOMPARE(item(sent, "ART"), QString("ZIEL"));
    // 36064.0 is still the exact 10:01:04 of a finish. Sent as a start, as the selector now says,
    // it would have gone out on a full minute.
    QCOMPARE(item(sent, "ZEIT"), QString("36064.0"));
    QCOMPARE(item(sent, "STARTNUMMER"), QString("12"));
}

QTEST_GUILESS_MAIN(TestSendDesk)
#include "tst_senddesk.moc"
