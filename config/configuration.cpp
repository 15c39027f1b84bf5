#include "config/configuration.h"

#include "app/regularfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>

namespace {

bool isHexDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    return (ch | 0x20) - 'a' + 10;
}

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool isLineEnd(char ch)
{
    return ch == '\n' || ch == '\r';
}

bool isValidUtf8(const QByteArray &content)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(content.constData(), content.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Reads INI text the way QSettings does, but types nothing: every value stays text.
class IniReader
{
public:
    IniReader(const QByteArray &content, Qt::CaseSensitivity keys) : m_data(content), m_keys(keys)
    {
        if (m_data.startsWith("\xef\xbb\xbf")) {
            m_pos = 3;
            m_utf8 = true;
        } else {
            m_utf8 = isValidUtf8(m_data);
        }
    }

    QHash<QString, QString> values()
    {
        QHash<QString, QString> result;
        QString section;
        int start = 0;
        int length = 0;
        int equals = -1;
        while (nextLine(start, length, equals)) {
            if (m_data.at(start) == '[') {
                section = sectionPrefix(start, length);
            } else if (equals >= 0) {
                int keyEnd = equals;
                while (keyEnd > start && isBlank(m_data.at(keyEnd - 1)))
                    --keyEnd;
                const QString name = section + key(start, keyEnd);
                // The later of two spellings wins, as with two equal keys.
                result.insert(m_keys == Qt::CaseSensitive ? name : name.toLower(),
                              plainText(value(equals + 1, start + length)));
            }
            // Other lines (comments, lines without '=') hold no value.
        }
        return result;
    }

private:
    // One logical line: blanks and line ends before it skipped, a quoted part or a
    // backslash-escaped line end may span physical lines, an unquoted ';' ends it and starts
    // a comment. `equals` is the first '=' outside quotes, or -1.
    bool nextLine(int &start, int &length, int &equals)
    {
        const int size = m_data.size();
        equals = -1;
        while (m_pos < size && (isBlank(m_data.at(m_pos)) || isLineEnd(m_data.at(m_pos))))
            ++m_pos;
        // Comment lines.
        while (m_pos < size && m_data.at(m_pos) == ';') {
            while (m_pos < size && !isLineEnd(m_data.at(m_pos)))
                ++m_pos;
            while (m_pos < size && (isBlank(m_data.at(m_pos)) || isLineEnd(m_data.at(m_pos))))
                ++m_pos;
        }
        start = m_pos;
        bool quoted = false;
        int i = m_pos;
        while (i < size) {
            const char ch = m_data.at(i);
            if (ch == '=') {
                if (!quoted && equals < 0)
                    equals = i;
            } else if (isLineEnd(ch) || ch == ';') {
                if (!quoted)
                    break;
            } else if (ch == '\\') {
                if (i + 1 < size) {
                    ++i;
                    // An escaped CR LF or LF CR continues the line as one.
                    if (i + 1 < size && isLineEnd(m_data.at(i)) && isLineEnd(m_data.at(i + 1)) &&
                        m_data.at(i) != m_data.at(i + 1))
                        ++i;
                }
            } else if (ch == '"') {
                quoted = !quoted;
            }
            ++i;
        }
        m_pos = i;
        length = i - start;
        return length > 0;
    }

    QString sectionPrefix(int start, int length) const
    {
        const int close = m_data.indexOf(']', start);
        const int end = (close < 0 || close >= start + length) ? start + length : close;
        const QByteArray name = m_data.mid(start + 1, end - start - 1).trimmed();
        if (name.compare("general", Qt::CaseInsensitive) == 0)
            return QString();
        if (name.compare("%general", Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
        return key(0, name.size(), name) + QLatin1Char('/');
    }

    QString key(int from, int to) const { return key(from, to, m_data); }

    // Keys as QSettings writes them: '\' for '/', "%XX" and "%UXXXX" for other characters.
    static QString key(int from, int to, const QByteArray &data)
    {
        QString result;
        int i = from;
        while (i < to) {
            const char ch = data.at(i);
            if (ch == '\\') {
                result += QLatin1Char('/');
                ++i;
                continue;
            }
            if (ch == '%' && i + 1 < to) {
                const bool wide = data.at(i + 1) == 'U';
                const int first = wide ? i + 2 : i + 1;
                const int digits = wide ? 4 : 2;
                bool number = first + digits <= to;
                for (int d = first; number && d < first + digits; ++d)
                    number = isHexDigit(data.at(d));
                if (number) {
                    ushort code = 0;
                    for (int d = first; d < first + digits; ++d)
                        code = ushort(code * 16 + hexValue(data.at(d)));
                    result += QChar(code);
                    i = first + digits;
                    continue;
                }
            }
            result += QLatin1Char(ch);
            ++i;
        }
        return result;
    }

    QString decoded(int from, int to) const
    {
        if (m_utf8)
            return QString::fromUtf8(m_data.constData() + from, to - from);
        return QString::fromLatin1(m_data.constData() + from, to - from);
    }

    // QSettings' value syntax: leading blanks skipped, '"' quotes (and keeps blanks), C-like
    // backslash escapes, "\x" hex and "\0" octal codes, an escaped line end continues the
    // value, unquoted trailing blanks dropped. Unlike QSettings, a comma is text, and a
    // backslash before a character without an escape meaning ("\,", "\;") keeps that
    // character, as whoever wrote it by hand meant.
    QString value(int from, int to) const
    {
        QString result;
        int i = from;
        bool quoted = false;
        bool anyQuotes = false;
        int chopLimit = 0;
        const auto skipBlanks = [&] {
            while (i < to && isBlank(m_data.at(i)))
                ++i;
            chopLimit = result.size();
        };
        skipBlanks();
        while (i < to) {
            const char ch = m_data.at(i);
            if (ch == '"') {
                ++i;
                anyQuotes = true;
                quoted = !quoted;
                if (!quoted)
                    skipBlanks();
                continue;
            }
            if (ch != '\\') {
                int j = i + 1;
                while (j < to && m_data.at(j) != '\\' && m_data.at(j) != '"')
                    ++j;
                result += decoded(i, j);
                i = j;
                continue;
            }
            ++i;
            if (i >= to)
                break;
            const char escaped = m_data.at(i++);
            switch (escaped) {
            case 'a':
                result += QLatin1Char('\a');
                break;
            case 'b':
                result += QLatin1Char('\b');
                break;
            case 'f':
                result += QLatin1Char('\f');
                break;
            case 'n':
                result += QLatin1Char('\n');
                break;
            case 'r':
                result += QLatin1Char('\r');
                break;
            case 't':
                result += QLatin1Char('\t');
                break;
            case 'v':
                result += QLatin1Char('\v');
                break;
            case 'x':
                // Without a digit the escape stands for nothing.
                if (i < to && isHexDigit(m_data.at(i))) {
                    ushort code = 0;
                    while (i < to && isHexDigit(m_data.at(i)))
                        code = ushort(code * 16 + hexValue(m_data.at(i++)));
                    result += QChar(code);
                }
                break;
            case '\n':
            case '\r':
                if (i < to && isLineEnd(m_data.at(i)) && m_data.at(i) != escaped)
                    ++i;
                break;
            default:
                if (escaped >= '0' && escaped <= '7') {
                    ushort code = ushort(escaped - '0');
                    while (i < to && m_data.at(i) >= '0' && m_data.at(i) <= '7')
                        code = ushort(code * 8 + (m_data.at(i++) - '0'));
                    result += QChar(code);
                } else if (uchar(escaped) < 0x80) {
                    result += QLatin1Char(escaped);
                } else {
                    // The first byte of a character: take the whole character.
                    int j = i;
                    while (m_utf8 && j < to && (uchar(m_data.at(j)) & 0xC0) == 0x80)
                        ++j;
                    result += decoded(i - 1, j);
                    i = j;
                }
                break;
            }
            chopLimit = result.size();
        }
        if (!anyQuotes) {
            int end = result.size();
            while (end > chopLimit && (result.at(end - 1) == QLatin1Char(' ') ||
                                       result.at(end - 1) == QLatin1Char('\t')))
                --end;
            result.truncate(end);
        }
        return result;
    }

    // The forms in which QSettings stores plain text; every other '@' form stays as written.
    static QString plainText(const QString &value)
    {
        if (value.startsWith(QLatin1String("@@")))
            return value.mid(1);
        if (value.startsWith(QLatin1String("@String(")) && value.endsWith(QLatin1Char(')')))
            return value.mid(8, value.size() - 9);
        return value;
    }

    const QByteArray &m_data;
    const Qt::CaseSensitivity m_keys;
    int m_pos = 0;
    bool m_utf8 = false;
};

QString notLoaded(const QString &file, const char *why)
{
    return QCoreApplication::translate("Konfiguration", why).arg(QFileInfo(file).fileName());
}

using namespace ConfigurationKeys;

QStringList configurationKeys()
{
    return {onlinePortalKey, eventDirectoryKey, apiKeyKey, stageKey, timeTypeKey, timingServiceKey};
}

// Text saved as UTF-16 (by Windows' editors as "Unicode"): with its byte order mark, or ASCII
// with every other byte NUL.
bool isUtf16(const QByteArray &content)
{
    if (content.startsWith("\xff\xfe") || content.startsWith("\xfe\xff"))
        return true;
    return content.size() >= 4 && ((content.at(1) == '\0' && content.at(3) == '\0' &&
                                    content.at(0) != '\0' && content.at(2) != '\0') ||
                                   (content.at(0) == '\0' && content.at(2) == '\0' &&
                                    content.at(1) != '\0' && content.at(3) != '\0'));
}

// Whether QSettings may read an existing file before it writes: it turns "@Variant(...)" and
// "@DateTime(...)" into objects of any size, also inside a comma list.
bool isSafeForQSettings(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return true; // QSettings cannot read it either
    const QByteArray content = in.read(MaxConfigurationBytes + 1);
    if (content.size() > MaxConfigurationBytes)
        return false;
    const QHash<QString, QString> values = readIniValues(content);
    for (const QString &value : values)
        if (value.contains(QLatin1String("@Variant(")) ||
            value.contains(QLatin1String("@DateTime(")))
            return false;
    return true;
}

} // namespace

QHash<QString, QString> readIniValues(const QByteArray &content, Qt::CaseSensitivity keys)
{
    return IniReader(content, keys).values();
}

Configuration readConfiguration(const QString &file, QString *refusal)
{
    Configuration configuration;
    const auto refuse = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        return Configuration();
    };
    // Asked before it is opened: a FIFO would hold the window until someone writes into it.
    const QString notRegular = notARegularFile(file);
    if (!notRegular.isEmpty())
        return refuse(
            notLoaded(file, QT_TRANSLATE_NOOP("Konfiguration", "Die Datei \"%1\" ist %2; sie wird "
                                                               "nicht geladen."))
                .arg(notRegular));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return refuse(notLoaded(file, QT_TRANSLATE_NOOP("Konfiguration",
                                                        "Die Datei \"%1\" kann nicht gelesen "
                                                        "werden: %2"))
                          .arg(in.errorString()));
    const QByteArray content = in.read(MaxConfigurationBytes + 1);
    if (content.size() > MaxConfigurationBytes)
        return refuse(notLoaded(file, QT_TRANSLATE_NOOP("Konfiguration",
                                                        "Die Datei \"%1\" ist größer als 64 kB "
                                                        "und damit keine Konfigurationsdatei; "
                                                        "sie wird nicht geladen.")));
    if (isUtf16(content))
        return refuse(notLoaded(
            file, QT_TRANSLATE_NOOP("Konfiguration",
                                    "Die Datei \"%1\" ist in UTF-16 (\"Unicode\") "
                                    "gespeichert und kann nicht gelesen werden; sie wird "
                                    "nicht geladen. Bitte als UTF-8 oder ANSI speichern.")));
    // Keys regardless of case, as QSettings reads them on Windows.
    const QHash<QString, QString> values = readIniValues(content, Qt::CaseInsensitive);
    bool any = false;
    for (const QString &key : configurationKeys())
        any = any || values.contains(key.toLower());
    if (!any)
        return refuse(notLoaded(file, QT_TRANSLATE_NOOP("Konfiguration",
                                                        "Die Datei \"%1\" enthält keine "
                                                        "Einstellungen von Zeitlotse; sie wird "
                                                        "nicht geladen.")));
    configuration.onlinePortal = values.value(onlinePortalKey.toLower());
    configuration.eventDirectory = values.value(eventDirectoryKey.toLower());
    configuration.apiKey = values.value(apiKeyKey.toLower());
    configuration.stage = values.value(stageKey.toLower());
    configuration.timeType = values.value(timeTypeKey.toLower());
    configuration.timingService = values.value(timingServiceKey.toLower());
    return configuration;
}

QString writeConfiguration(const QString &file, const Configuration &configuration)
{
    // QSettings would write through a link into its target.
    const QString notRegular = notARegularFile(file);
    if (!notRegular.isEmpty())
        return notLoaded(file, QT_TRANSLATE_NOOP("Konfiguration",
                                                 "Die Datei \"%1\" ist %2; die Konfiguration "
                                                 "wird nicht gespeichert."))
            .arg(notRegular);
    if (QFile::exists(file) && !isSafeForQSettings(file))
        QFile::remove(file);
    QSettings settings(file, QSettings::IniFormat);
    // A key in another spelling would be read in place of the one written here.
    for (const QString &written : settings.childKeys())
        for (const QString &key : configurationKeys())
            if (written != key && written.compare(key, Qt::CaseInsensitive) == 0)
                settings.remove(written);
    settings.setValue(onlinePortalKey, configuration.onlinePortal);
    settings.setValue(eventDirectoryKey, configuration.eventDirectory);
    settings.setValue(apiKeyKey, configuration.apiKey);
    settings.setValue(stageKey, configuration.stage);
    settings.setValue(timeTypeKey, configuration.timeType);
    // Written only when set, so files stay as older installations write them; a key left from
    // an earlier save would bring back an address the operator has since cleared.
    if (configuration.timingService.isEmpty())
        settings.remove(timingServiceKey);
    else
        settings.setValue(timingServiceKey, configuration.timingService);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return notLoaded(file, QT_TRANSLATE_NOOP("Konfiguration",
                                                 "Die Datei \"%1\" kann nicht geschrieben "
                                                 "werden; die Konfiguration wurde nicht "
                                                 "gespeichert."));
    return QString();
}
