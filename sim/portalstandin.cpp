/*
 * Plays the portal and the timing service on one local HTTPS server and keeps what it is sent in
 * memory. Requests reach answer(), where the current mode may drop, break or refuse them before
 * anything is stored; otherwise the path picks the handler. Portal times go to m_stored. Starts
 * and finishes on the store path become numbered changes in one list, which the state poll hands
 * out one at a time. A finish gets a driving time only if the start of the same stage and start
 * number came earlier.
 */
#include "portalstandin.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Seconds since midnight as a time of day, "10:04:55.0".
QString timeOfDay(double seconds)
{
    // Rounded to tenths before it is split, so that a carry reaches the minutes and hours; the
    // remainder then wraps at midnight: 86399.96 gives 864000 tenths, hence "00:00:00.0".
    const int tenths = qRound(seconds * 10) % (24 * 36000);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(tenths / 36000, 2, 10, QLatin1Char('0'))
        .arg((tenths / 600) % 60, 2, 10, QLatin1Char('0'))
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

// Minutes are not split into hours, so they can pass 59: 62.3 seconds give "1:02.3", 3723.4 give
// "62:03.4".
QString drivingTime(double seconds)
{
    const int tenths = qRound(seconds * 10);
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

} // namespace

PortalStandIn::PortalStandIn(const QString &eventDirectory, const QString &apiKey, QObject *parent)
    : QObject(parent), m_server(TestServer::Scheme::Https), m_eventDirectory(eventDirectory),
      m_apiKey(apiKey)
{
    m_server.setResponder([this](const RecordedRequest &request) { return answer(request); });
}

bool PortalStandIn::start(quint16 port)
{
    // Port 0 leaves the setup to the server's own start(); another number is listened on at the
    // loopback address only.
    if (port == 0)
        return m_server.start();
    return m_server.listen(QHostAddress::LocalHost, port);
}

void PortalStandIn::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    // Set before the signal goes out, so that a slot asking for the mode sees the new one. Setting
    // the mode already in force emits nothing.
    m_mode = mode;
    // Only Untrusted needs another scheme on the server; the other modes take effect in answer(),
    // request by request.
    m_server.setScheme(mode == Mode::Untrusted ? TestServer::Scheme::HttpsUntrusted
                                               : TestServer::Scheme::Https);
    Q_EMIT modeChanged(mode);
}

std::optional<PortalStandIn::Mode> PortalStandIn::modeNamed(const QString &name)
{
    // Names are compared with nameOf(), so the two directions cannot disagree. A new mode must be
    // added to this list too, or no schedule can name it.
    for (Mode mode : {Mode::Normal, Mode::Offline, Mode::Slow, Mode::Error, Mode::Drop,
                      Mode::Untrusted, Mode::Silent})
        if (nameOf(mode) == name)
            return mode;
    return std::nullopt;
}

QString PortalStandIn::nameOf(Mode mode)
{
    switch (mode) {
    case Mode::Normal:
        return QStringLiteral("normal");
    case Mode::Offline:
        return QStringLiteral("offline");
    case Mode::Slow:
        return QStringLiteral("slow");
    case Mode::Error:
        return QStringLiteral("error");
    case Mode::Drop:
        return QStringLiteral("drop");
    case Mode::Untrusted:
        return QStringLiteral("untrusted");
    case Mode::Silent:
        return QStringLiteral("silent");
    }
    return QString();
}

// Steps read "<seconds>:<mode>", with seconds counted from this call and not from the step before:
// "3:offline,6.5:normal" is offline from 3000 ms to 6500 ms. An empty schedule is valid and
// changes nothing.
bool PortalStandIn::followSchedule(const QString &schedule)
{
    for (const QString &step : schedule.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = step.split(QLatin1Char(':'));
        bool isNumber = false;
        const double seconds = parts.value(0).toDouble(&isNumber);
        // value() gives an empty string for a missing part, so a step without a colon finds no
        // mode and is refused below.
        const std::optional<Mode> mode = modeNamed(parts.value(1).trimmed());
        if (parts.size() != 2 || !isNumber || seconds < 0 || !mode)
            return false;
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, mode] { setMode(*mode); });
        timer->start(int(seconds * 1000));
        m_schedule << timer;
    }
    return true;
}

ScriptedAnswer PortalStandIn::answer(const RecordedRequest &request)
{
    // Emitted ahead of the mode's decision, so listeners also hear of requests that get no answer.
    Q_EMIT requestReceived(request.method, request.path, request.body);
    switch (m_mode) {
    case Mode::Offline:
        return ScriptedAnswer::of(ScriptedAnswer::Drop);
    case Mode::Error:
        return ScriptedAnswer::reply(500, "Interner Fehler des Portals");
    case Mode::Drop: {
        // The answer breaks off halfway; nothing was stored.
        ScriptedAnswer broken =
            ScriptedAnswer::reply(200, json({{"status", 201}, {"msg", "Zeit gespeichert"}}));
        broken.kind = ScriptedAnswer::DropMidBody;
        return broken;
    }
    case Mode::Silent:
        return ScriptedAnswer::of(ScriptedAnswer::Silent);
    case Mode::Slow:
    case Mode::Normal:
    case Mode::Untrusted: // a connection made before still gets its answer
        break;
    }
    QMap<QString, QString> items;
    bool hasCursor = false;
    for (const auto &item : request.formItems()) {
        items.insert(item.first, item.second);
        hasCursor = hasCursor || item.first == QLatin1String("updated_at");
    }

    // The store path is passed on with any method, because answerStore() itself tells a start
    // (POST) from a finish (PUT).
    ScriptedAnswer scripted;
    if (request.path == "/" + m_eventDirectory.toUtf8() + "/api.php" && request.method == "POST")
        scripted = answerPortal(items);
    else if (request.path == "/api/store")
        scripted = answerStore(request, items);
    else if (request.path == "/api/check" && request.method == "POST")
        scripted = items.value(QStringLiteral("EVENT_URL")) == m_eventDirectory
                       ? ScriptedAnswer::reply(200)
                       : ScriptedAnswer::reply(200, "Veranstaltung unbekannt");
    else if (request.path == "/api/state" && request.method == "POST")
        scripted = answerState(items, hasCursor);
    else
        scripted = ScriptedAnswer::reply(404, "Nicht gefunden");
    // Only the answer waits: the handler has already stored the time, so a client that gives up
    // within the 4 seconds and sends again stores it twice.
    if (m_mode == Mode::Slow)
        scripted.delayMs = 4000;
    return scripted;
}

ScriptedAnswer PortalStandIn::answerPortal(const QMap<QString, QString> &items)
{
    const QString action = items.value(QStringLiteral("ACTION"));
    // A wrong key is refused in the form its reader expects: plain text for the address check,
    // which has no ACTION, and JSON with a "status" other than 201 for the rest. Both go out as
    // HTTP 200.
    if (items.value(QStringLiteral("API_KEY")) != m_apiKey)
        return ScriptedAnswer::reply(200, action.isEmpty()
                                              ? QByteArray("API-Key falsch")
                                              : json({{"status", 403}, {"msg", "API-Key falsch"}}));
    if (action.isEmpty())
        return ScriptedAnswer::reply(200); // the address check
    if (action == QLatin1String("ZEIT_SPEICHERN")) {
        StoredTime stored{
            items.value(QStringLiteral("WP_LAUF_NR")), items.value(QStringLiteral("ART")),
            items.value(QStringLiteral("STARTNUMMER")), items.value(QStringLiteral("ZEIT"))};
        // Repeats are not filtered: the same time sent twice is two entries, and timeStored is
        // emitted for both.
        m_stored << stored;
        Q_EMIT timeStored(stored);
        return ScriptedAnswer::reply(200, json({{"status", 201}, {"msg", "Zeit gespeichert"}}));
    }
    // The message begins with "Meld", which confirmsTime() takes for a notice and not for a stored
    // time; nothing is added to m_stored here.
    if (action == QLatin1String("LEITSTELLE_MELDUNG_SPEICHERN"))
        return ScriptedAnswer::reply(200, json({{"status", 201}, {"msg", "Meldung gespeichert"}}));
    return ScriptedAnswer::reply(200, json({{"status", 400}, {"msg", "unbekannte Aktion"}}));
}

ScriptedAnswer PortalStandIn::answerStore(const RecordedRequest &request,
                                          const QMap<QString, QString> &items)
{
    if (items.value(QStringLiteral("veranstaltung")) != m_eventDirectory ||
        items.value(QStringLiteral("apikey")) != m_apiKey)
        return ScriptedAnswer::reply(403, json({{"status", "kein Zugang"}}));
    const QString stage = items.value(QStringLiteral("wp"));
    const QString number = items.value(QStringLiteral("startnummer"));
    // The stage is part of the key, so the same start number can be under way on two stages
    // without mixing their starts.
    const QPair<QString, QString> car{stage, number};
    if (request.method == "POST" && items.contains(QStringLiteral("startzeit"))) {
        const double start = items.value(QStringLiteral("startzeit")).toDouble();
        m_starts.insert(car, start);
        // A start's row reads "Startnr.: 7 um 10:04:55.0 gestartet".
        return ScriptedAnswer::reply(200, json(addChange({{"wp", stage},
                                                          {"startnummer", number},
                                                          {"fahrtzeit", timeOfDay(start)},
                                                          {"status", "gestartet"}})));
    }
    if (request.method == "PUT" && items.contains(QStringLiteral("zielzeit"))) {
        const double finish = items.value(QStringLiteral("zielzeit")).toDouble();
        QJsonObject change{{"wp", stage}, {"startnummer", number}};
        if (m_starts.contains(car)) {
            double seconds = finish - m_starts.value(car);
            // A start at 86390 and a finish at 50 give -86340, and with the day added 60 seconds,
            // "1:00.0". The start is kept, so a second finish is measured from it again.
            if (seconds < 0)
                seconds += 24 * 3600; // the stage ran over midnight
            change.insert("fahrtzeit", drivingTime(seconds));
            change.insert("status", "im Ziel");
        } else {
            // A finish without a start is still recorded as a change, so stations polling the
            // stage get a row for it, with no driving time.
            change.insert("fahrtzeit", "");
            change.insert("status", "im Ziel, kein Start");
        }
        return ScriptedAnswer::reply(200, json(addChange(change)));
    }
    return ScriptedAnswer::reply(400, json({{"status", "ungültig"}}));
}

ScriptedAnswer PortalStandIn::answerState(const QMap<QString, QString> &items, bool hasCursor)
{
    if (items.value(QStringLiteral("veranstaltung")) != m_eventDirectory ||
        items.value(QStringLiteral("apikey")) != m_apiKey)
        return ScriptedAnswer::reply(403, "{}");
    // Without a cursor (or with an empty one) a station asks for the stage from its beginning;
    // with one, for the oldest change of the stage after it. One change a reply.
    const QString cursor = items.value(QStringLiteral("updated_at"));
    // Numbering begins at 1, so 0 lies before the first change; an empty cursor also reads as 0.
    const int after = hasCursor ? cursor.toInt() : 0;
    const QString stage = items.value(QStringLiteral("wp"));
    // The list is in ascending order of "updated_at", so the first match is the oldest. With
    // changes 1 and 3 on the polled stage and 2 on another, cursor 1 yields 3, and cursor 3 yields
    // "{}", which readTimingReply() reads as empty.
    for (const QJsonObject &change : qAsConst(m_changes))
        if (change.value("updated_at").toString().toInt() > after &&
            change.value("wp").toString() == stage)
            return ScriptedAnswer::reply(200, json(change));
    return ScriptedAnswer::reply(200, "{}");
}

// Numbers the change by its place in the list, across all stages. That holds only while entries
// are appended and never removed; otherwise a number would come twice and polls would miss
// changes. The numbered copy is returned so that the reply to the store request carries the same
// "updated_at" as a later poll.
QJsonObject PortalStandIn::addChange(QJsonObject change)
{
    change.insert("updated_at", QString::number(m_changes.size() + 1));
    m_changes << change;
    return change;
}
