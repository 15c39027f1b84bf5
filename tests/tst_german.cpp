// Qt's own texts in German, and the serial port's errors as the operator reads them.
#include "app/germantranslation.h"
#include "clock/serialporterror.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QtTest>

// Qt Test runs these slots in the order declared and pairs each _data slot with the test of the
// same name, so renaming a test means renaming its _data slot too.
class TestGerman : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void qtsOwnButtonsReadGerman();
    void everySerialPortErrorHasItsGermanCause_data();
    void everySerialPortErrorHasItsGermanCause();
    void systemTextOnlyWhereItAddsSomething_data();
    void systemTextOnlyWhereItAddsSomething();
};

// Fails where the translations are not installed or not looked for where they are.
void TestGerman::qtsOwnButtonsReadGerman()
{
    // Loaded before the boxes below are built, since standard buttons get their texts when they
    // are created. An empty list means nothing was missing; otherwise its entries become the
    // failure message.
    const QStringList missing = loadGermanTranslation();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));

    QMessageBox box(QMessageBox::Question, QStringLiteral("Zeitlotse"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    // A button's text can hold a shortcut mark, as in "&Ja", so the mark is removed before
    // comparing.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Ja"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nein"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
             QStringLiteral("Abbrechen"));
    // QLocale() is the default locale, so this checks number formatting apart from the translated
    // texts: 1234.5 gets a dot for the thousands and a comma for the decimals.
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
}

// Every kind of error Qt knows, also one a newer Qt adds; the exact text for the ones an
// operator meets.
void TestGerman::everySerialPortErrorHasItsGermanCause_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("cause"); // empty: any German text of its own
    const QHash<int, QString> exact{
        {QSerialPort::DeviceNotFoundError, QStringLiteral("Schnittstelle nicht gefunden")},
        {QSerialPort::PermissionError,
         QStringLiteral("Zugriff verweigert (die Schnittstelle ist von einem anderen Programm "
                        "belegt oder gesperrt, oder die Berechtigung fehlt)")},
        {QSerialPort::ResourceError,
         QStringLiteral("Schnittstelle nicht mehr verfügbar (Kabel oder Adapter getrennt?)")},
        {QSerialPort::ReadError,
         QStringLiteral("Lesefehler an der Schnittstelle (Kabel oder Adapter getrennt?)")},
    };
    // The enumerators come from Qt's meta-object, so each becomes a row without being listed here.
    // One that is not in the hash, such as WriteError, gets an empty string from value() and with
    // it only the general checks.
    const QMetaEnum errors = QMetaEnum::fromType<QSerialPort::SerialPortError>();
    for (int i = 0; i < errors.keyCount(); ++i)
        QTest::newRow(errors.key(i)) << errors.value(i) << exact.value(errors.value(i));
}

void TestGerman::everySerialPortErrorHasItsGermanCause()
{
    QFETCH(int, error);
    QFETCH(QString, cause);
    const QString said = serialPortErrorCause(QSerialPort::SerialPortError(error));
    // Each cause names the port in German; Qt's own texts say "device".
    QVERIFY2(said.contains(QStringLiteral("Schnittstelle")), qPrintable(said));
    if (!cause.isEmpty())
        QCOMPARE(said, cause);
    const QMetaEnum errors = QMetaEnum::fromType<QSerialPort::SerialPortError>();
    // No two error values may share a cause, or the operator could not tell them apart. Values are
    // compared rather than indices, so a second enumerator name for the same value would be
    // skipped.
    for (int i = 0; i < errors.keyCount(); ++i)
        if (errors.value(i) != error)
            QVERIFY2(serialPortErrorCause(QSerialPort::SerialPortError(errors.value(i))) != said,
                     errors.key(i));
}

void TestGerman::systemTextOnlyWhereItAddsSomething_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("shown");
    using E = QSerialPort;
    const QString unknown = QStringLiteral("Unbekannter Fehler an der Schnittstelle");
    // The full form: the cause first, then the system's text in brackets.
    QTest::newRow("an unknown error the system names")
        << E::UnknownError << "Inappropriate ioctl for device"
        << unknown + " (Meldung des Systems: Inappropriate ioctl for device)";
    // The line break at the end goes, the one in the middle becomes a single space, and the tags
    // stay as literal characters.
    QTest::newRow("Windows' text: a line break, on one line, as it is")
        << E::UnsupportedOperationError << "Die Anforderung <b>wird</b>\r\nnicht unterstützt.\r\n"
        << "Vorgang von der Schnittstelle nicht unterstützt (Meldung des Systems: Die "
           "Anforderung <b>wird</b> nicht unterstützt.)";
    QTest::newRow("Unknown error with a number")
        << E::UnknownError << "Unknown error 512" << unknown;
    // A lone space counts as no text, so no empty brackets appear.
    QTest::newRow("no text") << E::UnknownError << " " << unknown;
    // This row and the next two take the expected text from serialPortErrorCause() itself, so they
    // check only that nothing is appended. The wording of these three causes is pinned in the
    // table of exact texts above.
    QTest::newRow("a removed adapter: the system's text adds nothing")
        << E::ResourceError << "Input/output error" << serialPortErrorCause(E::ResourceError);
    QTest::newRow("a read error names an earlier failure")
        << E::ReadError << "Inappropriate ioctl for device" << serialPortErrorCause(E::ReadError);
    QTest::newRow("permission") << E::PermissionError << "Permission denied"
                                << serialPortErrorCause(E::PermissionError);
}

void TestGerman::systemTextOnlyWhereItAddsSomething()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(QString, systemText);
    QFETCH(QString, shown);
    QCOMPARE(portErrorText(error, systemText), shown);
}

QTEST_MAIN(TestGerman)
#include "tst_german.moc"
