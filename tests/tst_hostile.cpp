// Replies that misbehave on purpose, through the window: markup, sheer size, compression,
// echoed secrets.
#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "eventwindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

// Linux: the process's memory figures from /proc/self/status, in kB.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak: VmHWM becomes the present VmRSS.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// A named pipe and a thread that keeps waiting to write into it: it notes whether anybody
// opened the pipe for reading. Without a writer such a reader would block for ever.
class WatchedPipe
{
public:
    explicit WatchedPipe(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_writer = std::thread([this] {
                for (;;) {
                    const int fd = ::open(m_path.constData(), O_WRONLY);
                    if (m_released || fd < 0) {
                        if (fd >= 0)
                            ::close(fd);
                        return;
                    }
                    m_opened = true;
                    ::close(fd);
                }
            });
    }
    ~WatchedPipe()
    {
        if (!m_made)
            return;
        // Lets the waiting writer go.
        m_released = true;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    bool made() const { return m_made; }
    bool opened() const { return m_opened; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_released{false};
    std::thread m_writer;
};

// The longest time the event loop of this thread went without serving a 20 ms timer.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_clock.start();
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = qMax(m_longest, m_clock.restart()); });
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// The body in 64 kB pieces, 30 ms apart, so that the stand-in itself never stalls.
ScriptedAnswer inPieces(ScriptedAnswer answer, bool announceLength)
{
    answer.announceLength = announceLength;
    answer.pieces = qMax(1, answer.body.size() / (64 * 1024));
    return answer;
}

// The window on the screen, so that its notice area is drawn as the operator sees it.
bool shown(EventWindow &ew)
{
    ew.window.show();
    return QTest::qWaitForWindowExposed(&ew.window);
}

// The notice area's label, drawn once more with what it shows now.
QLabel *drawnNotice(EventWindow &ew)
{
    auto *label = ew.window.findChild<QLabel *>("noticeLabel");
    if (label)
        label->repaint();
    return label;
}

QStringList keyForms(const QString &key)
{
    QUrlQuery query;
    query.addQueryItem("k", key);
    QByteArray form = QUrl::toPercentEncoding(key, " ");
    form.replace(' ', '+');
    return {key, QString::fromLatin1(QUrl::toPercentEncoding(key)),
            QString::fromLatin1(QUrl::toPercentEncoding(key)).toLower(),
            query.toString(QUrl::FullyEncoded).mid(2), QString::fromLatin1(form)};
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void excerpts_data();
    void excerpts();
    void markupInAReplyIsText_data();
    void markupInAReplyIsText();
    void markupFromTheOperatorIsText_data();
    void markupFromTheOperatorIsText();
    void markupInAFailureReasonIsText();
    void oversizedReplies_data();
    void oversizedReplies();
    void echoedKeyStaysHidden();
    void addressPasswordStaysOutOfTheLog();
    void keyEchoedInOtherSpellings_data();
    void keyEchoedInOtherSpellings();
};

void TestHostile::excerpts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    QTest::newRow("short") << "abc" << 5 << "abc";
    QTest::newRow("exactly the limit") << "abcde" << 5 << "abcde";
    QTest::newRow("one over") << "abcdef" << 5 << "abcde" + ellipsis;
    QTest::newRow("pair across the cut") << "abcd" + smiley + "x" << 5 << "abcd" + ellipsis;
    QTest::newRow("pair inside") << "abc" + smiley + "x" << 5 << "abc" + smiley + ellipsis;
    QTest::newRow("empty") << "" << 5 << "";
}

void TestHostile::excerpts()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, shown);
    QCOMPARE(excerpt(text, maxChars), shown);
}

void TestHostile::markupInAReplyIsText_data()
{
    QTest::addColumn<QByteArray>("answered"); // which request gets the error page
    // The notice: the status in German; a page of HTML is never shown, rendered or not.
    QTest::addColumn<QString>("said");
    QTest::newRow("address check")
        << QByteArray("check") << "Portal nicht erreichbar: Portal meldet Fehler 500";
    QTest::newRow("time record") << QByteArray("ZEIT_SPEICHERN")
                                 << "Startnummer 8 im Sendepuffer: Portal meldet Fehler 500";
}

void TestHostile::markupInAReplyIsText()
{
    QFETCH(QByteArray, answered);
    QFETCH(QString, said);
    EventWindow ew;
    QVERIFY(shown(ew));
    const QString pipePath = ew.dir.path() + "/bild";
    WatchedPipe pipe(pipePath);
    QVERIFY(pipe.made());
    const QByteArray page = "<html><body><img src=\"" + QFile::encodeName(pipePath) +
                            "\"><h1 style=\"color:green\">Zeit gespeichert</h1>" +
                            QByteArray(1000, 'x') + "</body></html>";
    ew.server.setResponder([&](const RecordedRequest &request) {
        const bool check = !request.body.contains("ACTION=") && request.path == "/ev/api.php";
        if ((answered == "check" && check) || request.body.contains("ACTION=" + answered))
            return ScriptedAnswer::reply(500, page);
        if (request.body.contains("ACTION="))
            return stored();
        return ScriptedAnswer::reply(200);
    });

    QVERIFY(ew.setEvent());
    if (answered != "check") {
        ew.select(3, "ZIEL");
        ew.addClockLine("10:04:55.05");
        ew.confirm("8");
    }
    QVERIFY2(waitUntil([&] { return ew.notices.contains(said); }),
             qPrintable(ew.notices.join('\n')));
    QLabel *label = drawnNotice(ew);
    QVERIFY(label);
    QTest::qWait(50);
    QVERIFY2(!pipe.opened(), "the image source was opened");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), ew.currentNotice());
    QVERIFY(ew.dialogs.seen.isEmpty());
}

void TestHostile::markupFromTheOperatorIsText_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("start number typed again while it is sent") << "start number";
    QTest::newRow("export to a file that cannot be written") << "file name";
}

void TestHostile::markupFromTheOperatorIsText()
{
    QFETCH(QString, source);
    EventWindow ew;
    // The image's source, found in the working directory. The markup has no quotes: the file
    // dialog reads quoted names as a list of files.
    WatchedPipe pipe(ew.dir.path() + "/bild");
    QVERIFY(pipe.made());
    const QString markup = "<img src=bild><b>7</b>";
    QVERIFY(shown(ew));

    int boxes = 0; // the dialogs the operator opened on purpose
    if (source == "start number") {
        ew.answerTimeRecords = [](const RecordedRequest &) { return stored("ok", 3000); };
        QVERIFY(ew.setEvent());
        ew.select(3, "ZIEL");
        ew.addClockLine("10:04:55.05");
        ew.addClockLine("10:04:56.05");
        ew.confirm(markup);
        ew.confirm(markup);
        QCOMPARE(ew.startNumber->text(), markup); // refused: left as typed
    } else {
        const QString file = ew.dir.path() + "/" + markup + "/zeiten.csv";
        ew.dialogs.then(ModalDialogs::accept()); // the day
        ew.dialogs.then([file](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            dialog->selectFile(file);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(file);
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        });
        ew.window.findChild<QAction *>("actionZeiten_exportieren")->trigger();
        boxes = 2;
    }
    QVERIFY(waitUntil([&] { return !ew.notices.isEmpty(); }));
    QLabel *label = drawnNotice(ew);
    QVERIFY(label);
    QTest::qWait(50);
    QVERIFY2(!pipe.opened(), "the image source was opened");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY2(ew.currentNotice().contains(markup), qPrintable(ew.currentNotice()));
    QCOMPARE(label->text(), ew.currentNotice());
    QVERIFY(ew.window.findChild<NoticeBoard *>()->current().kind == NoticeBoard::Kind::Alert);
    QCOMPARE(ew.dialogs.seen.size(), boxes);
}

// A resent time that the portal answers with a page but no verdict (202) goes back to the failure
// list with its status as its reason, shown in the entry's tool tip and the notice; the page's
// markup is neither rendered nor shown.
void TestHostile::markupInAFailureReasonIsText()
{
    EventWindow ew;
    const QByteArray page = "<html><body><img src=bild><h1>Wartung</h1></body></html>";
    bool offline = true;
    ew.answerTimeRecords = [&](const RecordedRequest &) {
        return offline ? ScriptedAnswer::of(ScriptedAnswer::Drop)
                       : ScriptedAnswer::reply(202, page);
    };
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    ew.addClockLine("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1; }));
    offline = false;
    ew.window.findChild<QAction *>("actionSendepuffer_senden")->trigger();
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 2 && ew.failList->count() == 1; }));

    const QString toolTip = ew.failList->item(0)->toolTip();
    QTextDocument shown; // as QToolTip shows it
    if (Qt::mightBeRichText(toolTip))
        shown.setHtml(toolTip);
    else
        shown.setPlainText(toolTip);
    // The page is markup: its status is the reason, in German; the record follows it.
    const QString reason = "Portal antwortet mit Status 202";
    QCOMPARE(shown.toPlainText(), reason + "\n10:04:55.05");
    QCOMPARE(ew.currentNotice(), "Startnummer 8 nicht gespeichert, im Sendepuffer: " + reason);
    QVERIFY(ew.dialogs.seen.isEmpty());
}

void TestHostile::oversizedReplies_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    const QByteArray tenMegabytes(10 * 1024 * 1024, 'x');
    QTest::newRow("10 MB error page")
        << inPieces(ScriptedAnswer::reply(500, "<html>" + tenMegabytes), true);
    QTest::newRow("10 MB confirmation without a length") << inPieces(
        ScriptedAnswer::reply(200, R"({"status":201,"msg":")" + tenMegabytes + "\"}"), false);
    ScriptedAnswer bomb = ScriptedAnswer::reply(200, gzipBomb(qint64(512) * 1024 * 1024));
    bomb.extraHeaders = "Content-Encoding: gzip\r\n";
    QTest::newRow("gzip bomb of 512 MB") << bomb;
}

void TestHostile::oversizedReplies()
{
    QFETCH(ScriptedAnswer, answer);
    EventWindow ew;
    ew.window.setTimings(quickTickOnly()); // ended by its size, never by a timeout
    ew.answerTimeRecords = [&](const RecordedRequest &) { return answer; };
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    ew.addClockLine("10:04:55.05");
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));

    resetPeakMemory();
    const qint64 startKb = statusKb("VmRSS:");
    StallMeter stalls;
    ew.confirm("8");
    // Handled as a failed request: the record waits in the failure list.
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1; }));
    QTest::qWait(300);
    const qint64 peakKb = statusKb("VmHWM:");

    QCOMPARE(EventWindow::texts(ew.failList),
             QStringList{"10:04:55.05   WP 3   ZIEL   Startnr. 8"});
    QCOMPARE(ew.statusList->count(), 0);
    QVERIFY(ew.dialogs.seen.isEmpty());
    QVERIFY2(peakKb - startKb < 100 * 1024,
             qPrintable(QString("peak %1 kB above the start").arg(peakKb - startKb)));
    QVERIFY2(stalls.longestMs() < 1000,
             qPrintable(QString("the window stood still for %1 ms").arg(stalls.longestMs())));
}

void TestHostile::echoedKeyStaysHidden()
{
    const QString key = QStringLiteral("Geh eim+/ü&=7");
    EventWindow ew;
    ew.server.setResponder([&](const RecordedRequest &request) {
        if (request.path == "/api/store") {
            QJsonObject reply{{"updated_at", key},
                              {"startnummer", "12"},
                              {"fahrtzeit", key},
                              {"status", "gestartet"}};
            return ScriptedAnswer::reply(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        }
        if (request.path == "/api/check")
            return ScriptedAnswer::reply(200);
        if (request.body.contains("ACTION="))
            return stored();
        return ScriptedAnswer::reply(200, request.body); // the address check and the polls
    });
    QVERIFY(ew.setEvent(key));
    // The echoing address check is refused: said in the notice area.
    QVERIFY(waitUntil([&] { return ew.notices.size() == 1; }));
    QVERIFY2(ew.notices[0].startsWith("Fehler: ") && ew.notices[0].contains("***"),
             qPrintable(ew.notices[0]));
    ew.select(3, "START A-B");
    ew.stageWatch->setChecked(true);
    ew.addClockLine("10:04:55.05");
    ew.confirm("12");
    QVERIFY(waitUntil(
        [&] {
            const QList<RecordedRequest> polls = ew.requestsTo("/api/state");
            return polls.size() >= 2 && polls.last().body.contains("updated_at=");
        },
        5000));
    QTest::qWait(100);
    ew.stageWatch->setChecked(false);

    const QString log = ew.dir.logText();
    // The echo itself was logged (a poll's answer that is no JSON is not: it holds nothing).
    QVERIFY2(log.contains("\\\"updated_at\\\":\\\"***\\\""), qPrintable(log));
    QVERIFY(ew.dialogs.seen.isEmpty());
    const QString shown =
        ew.notices.join('\n') + '\n' + EventWindow::texts(ew.drivingTimes).join('\n');
    QVERIFY2(shown.contains("API_KEY=***"), qPrintable(shown));
    for (const QString &form : keyForms(key)) {
        QVERIFY2(!log.contains(form, Qt::CaseInsensitive), qPrintable(form));
        QVERIFY2(!shown.contains(form, Qt::CaseInsensitive), qPrintable(form));
    }
}

void TestHostile::addressPasswordStaysOutOfTheLog()
{
    EventWindow ew;
    const QString plainAddress = ew.server.baseUrl() + "/";
    const QString address = QString(plainAddress).replace("://", "://zeitnehmer:Pa55wort@");
    QVERIFY(ew.load({{"OnlinePortal", address}, {"VerzeichnisName", "ev"}, {"ApiKey", "k+y"}}));
    ew.secrets << "k+y";
    QVERIFY(waitUntil([&] { return ew.requestsTo("/ev/api.php").size() >= 2; }, 3000));
    // The event data dialog logs the portal it opens with.
    ew.dialogs.then(ModalDialogs::reject());
    QVERIFY(QMetaObject::invokeMethod(&ew.window, "on_actionVeranstaltung_triggered"));

    const QString log = ew.dir.logText();
    QVERIFY2(log.contains("\"" + plainAddress + "\""), qPrintable(log));
    QVERIFY2(!log.contains("Pa55wort") && !log.contains("zeitnehmer"), qPrintable(log));
}

void TestHostile::keyEchoedInOtherSpellings_data()
{
    QTest::addColumn<QString>("echo"); // how the portal writes the key "Geh eim+/ü&=7" back
    QTest::newRow("JSON, \\/ and \\u00fc") << R"(Geh eim+\/\u00fc&=7)";
    QTest::newRow("JSON, every character \\u-escaped")
        << R"(\u0047\u0065\u0068\u0020\u0065\u0069\u006d\u002b\u002f\u00fc\u0026\u003d\u0037)";
    QTest::newRow("HTML, &#x2F;") << "Geh eim+&#x2F;&#xFC;&amp;=7";
    QTest::newRow("HTML, &#47;") << "Geh eim&#43;&#47;&#252;&#38;&#61;7";
    QTest::newRow("HTML, named") << "Geh eim&plus;&sol;&uuml;&amp;&equals;7";
    QTest::newRow("HTML in JSON") << R"(Geh eim+\u0026#x2F;\u00fc\u0026amp;=7)";
}

// The portal writes the key back in the spelling of JSON or HTML: in an error page (the notice),
// in its message about a time (the notice, the status list, the held mark, the log and the
// journal).
void TestHostile::keyEchoedInOtherSpellings()
{
    QFETCH(QString, echo);
    const QString key = QStringLiteral("Geh eim+/ü&=7");
    EventWindow ew;
    ew.server.setResponder([&](const RecordedRequest &request) {
        if (request.path.startsWith("/api/"))
            return ScriptedAnswer::reply(200);
        if (request.body.contains("ACTION=")) {
            const QJsonObject reply{{"status", 400}, {"msg", "Meldung: Zugang " + echo}};
            return ScriptedAnswer::reply(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
        }
        return ScriptedAnswer::reply(500,
                                     "<html><p>Kein Zugang mit " + echo.toUtf8() + "</p></html>");
    });
    QVERIFY(ew.setEvent(key));
    QVERIFY(waitUntil([&] { return ew.notices.size() == 1; }));
    // The error page is HTML: never shown, so neither is the key in it.
    QCOMPARE(ew.notices[0], QString("Portal nicht erreichbar: Portal meldet Fehler 500"));
    ew.select(3, "ZIEL");
    ew.addClockLine("10:04:55.05");
    ew.confirm("12");
    QVERIFY(waitUntil([&] { return ew.statusList->count() == 1 && ew.notices.size() == 2; }));
    QVERIFY(ew.dialogs.seen.isEmpty());

    QFile journal(ew.dir.path() + "/zeitlotse.journal");
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QString journaled = QString::fromUtf8(journal.readAll());
    const QString log = ew.dir.logText();
    const QString shown = ew.notices.join('\n') + '\n' + ew.statusList->item(0)->text() + '\n' +
                          ew.clockList->item(0)->toolTip();
    QVERIFY2(shown.contains("Meldung: Zugang ***"), qPrintable(shown));
    QVERIFY2(journaled.contains("Meldung: Zugang ***"), qPrintable(journaled));
    QVERIFY2(log.contains("Meldung: Zugang ***"), qPrintable(log));
    for (const QString &text : {shown, journaled, log}) {
        QVERIFY2(!text.contains(echo) && !text.contains(key), qPrintable(text));
        for (const QString &form : keyForms(key))
            QVERIFY2(!text.contains(form, Qt::CaseInsensitive), qPrintable(form));
    }
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
