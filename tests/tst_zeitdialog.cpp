/*
 * Drives a ZeitDialog with synthesized key events and checks how it ends and which time it gives.
 * keyboard() covers the keys that close the dialog or leave it open, typedFromTheStrip() the many
 * spellings of a time, whose characters typeOnGermanKeyboard() turns into key events. Each data
 * row builds its own dialog, so rows share no state. Both tests wait until the dialog is active
 * before typing, then read the outcome from its finished signal and its time().
 */
#include "ui/zeitdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QtTest>

#include <optional>

// Lets the optional time travel through the test tables as a column type. It has to stand at
// global scope, ahead of the first addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(std::optional<QTime>)

// The manual time entry as the operator meets it: opened at the clock's last time or blank,
// worked with the keyboard alone.
class TestZeitDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with its table by the suffix _data and runs it once per row, so the two
    // names must change together.
    void keyboard_data();
    void keyboard();
    void typedFromTheStrip_data();
    void typedFromTheStrip();
};

void TestZeitDialog::keyboard_data()
{
    QTest::addColumn<std::optional<QTime>>("lastClockTime");
    QTest::addColumn<QString>("shownAtFirst");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result"); // -1: still open
    QTest::addColumn<QTime>("time"); // when accepted

    // Typed as the optional itself: a row value must have exactly its column's type, and a bare
    // QTime would not match. The int() casts on the enum values below are there for the same
    // reason.
    const std::optional<QTime> last = QTime(14, 3, 27, 410);
    const std::optional<QTime> none;
    const int open = -1;
    QTest::newRow("last time, Enter at once") << last << "14:03:27.410"
                                              << "" << int(Qt::Key_Return) << open << QTime();
    QTest::newRow("none, Enter at once") << none << ""
                                         << "" << int(Qt::Key_Return) << open << QTime();
    QTest::newRow("none, keypad Enter at once") << none << ""
                                                << "" << int(Qt::Key_Enter) << open << QTime();
    QTest::newRow("last time, digits, Enter")
        << last << "14:03:27.410"
        << "140328050" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(14, 3, 28, 50);
    QTest::newRow("none, digits, Enter")
        << none << ""
        << "091507003" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(9, 15, 7, 3);
    QTest::newRow("none, digits with separators, Enter")
        << none << ""
        << "09:15:07.003" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(9, 15, 7, 3);
    // Digits after the separator count as a decimal fraction: .3 is 300 ms, while the 003 in the
    // rows above is 3 ms.
    QTest::newRow("one-digit hour with separators, Enter")
        << none << ""
        << "9:15:07.3" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(9, 15, 7, 300);
    QTest::newRow("decimal comma, Enter")
        << none << ""
        << "14:03:27,41" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(14, 3, 27, 410);
    // Eight digits split as 14 03 27 41, and the 41 hundredths become 410 ms.
    QTest::newRow("hundredths, Enter")
        << none << ""
        << "14032741" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(14, 3, 27, 410);
    // Typing alone is not enough for Enter to accept: a time equal to the one shown at first keeps
    // the dialog open.
    QTest::newRow("last time, the same time typed, Enter")
        << last << "14:03:27.410"
        << "140327410" << int(Qt::Key_Return) << open << QTime();
    QTest::newRow("last time, Escape")
        << last << "14:03:27.410"
        << "" << int(Qt::Key_Escape) << int(QDialog::Rejected) << QTime();
    QTest::newRow("none, digits, Escape")
        << none << ""
        << "091507003" << int(Qt::Key_Escape) << int(QDialog::Rejected) << QTime();
}

void TestZeitDialog::keyboard()
{
    QFETCH(std::optional<QTime>, lastClockTime);
    QFETCH(QString, shownAtFirst);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(QTime, time);

    ZeitDialog dialog(lastClockTime);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // There is no focus widget until the window is active, and the keys below are sent to that
    // widget.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *edit = dialog.findChild<QTimeEdit *>();
    QVERIFY(edit);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text().trimmed(), shownAtFirst);
    // Nothing that Enter could press before a time is typed.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        QVERIFY2(!button->isEnabled() || !(button->isDefault() || button->autoDefault()),
                 qPrintable(button->text()));

    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // A row that expects the dialog to stay open ends here; its time column is not looked at.
    if (result == -1) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);
        return;
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    if (result == QDialog::Accepted)
        QCOMPARE(dialog.time(), time);
}

// Types as a German keyboard does: ":" is Shift and ".", pressed and released around it; from
// the keypad, digits and its separator "," come with the keypad flag. "\b" is Backspace, "↑"
// the arrow up, "⇤" Shift and Tab.
static bool typeOnGermanKeyboard(QWidget *widget, const QString &typed, bool keypad)
{
    // The flag goes on digits, comma and dot only. A colon is typed with Shift even in a keypad
    // row, so "04:01:58,630" mixes both kinds of key.
    const Qt::KeyboardModifiers pad = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    for (const QChar c : typed) {
        if (c == ':') {
            QTest::keyPress(widget, Qt::Key_Shift);
            // The text is given explicitly because the key code alone would yield "." and not the
            // ":" this layout produces with Shift.
            QTest::simulateEvent(widget, true, Qt::Key_Period, Qt::ShiftModifier, ":", false);
            QTest::simulateEvent(widget, false, Qt::Key_Period, Qt::ShiftModifier, ":", false);
            QTest::keyRelease(widget, Qt::Key_Shift, Qt::ShiftModifier);
        } else if (c.isDigit()) {
            QTest::keyClick(widget, Qt::Key(Qt::Key_0 + c.digitValue()), pad);
        } else if (c == ',') {
            QTest::keyClick(widget, Qt::Key_Comma, pad);
        } else if (c == '.') {
            QTest::keyClick(widget, Qt::Key_Period, pad);
        } else if (c == '\b') {
            QTest::keyClick(widget, Qt::Key_Backspace);
        } else if (c == QChar(0x21e4)) {
            QTest::keyClick(widget, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (c == QChar(0x2191)) {
            QTest::keyClick(widget, Qt::Key_Up);
        } else {
            // A character without a key here fails the row through the caller's QVERIFY, so a
            // mistyped row cannot pass unnoticed.
            return false;
        }
    }
    return true;
}

void TestZeitDialog::typedFromTheStrip_data()
{
    QTest::addColumn<std::optional<QTime>>("lastClockTime");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QTime>("time");

    const std::optional<QTime> none;
    // Every row is expected to be accepted, so a time typed over this one must differ from it.
    const std::optional<QTime> last = QTime(14, 3, 27, 410);
    const QTime strip(4, 1, 58, 630);
    QTest::newRow("colons, h:mm:ss.hh") << none << "4:01:58.63" << false << strip;
    QTest::newRow("colons, hh:mm:ss.zzz") << none << "04:01:58.630" << false << strip;
    QTest::newRow("colons, from the last time") << last << "4:01:58.63" << false << strip;
    QTest::newRow("dots, h.mm.ss.hh") << none << "4.01.58.63" << false << strip;
    QTest::newRow("dots, hh.mm.ss.zzz") << none << "04.01.58.630" << false << strip;
    QTest::newRow("colons, decimal comma") << none << "4:01:58,63" << false << strip;
    QTest::newRow("keypad, its separator") << none << "4,01,58,63" << true << strip;
    QTest::newRow("keypad digits, colons") << none << "04:01:58,630" << true << strip;
    // Split as 4 01 58 630, since 40 is no hour; 14032741 in keyboard_data() has as many digits
    // but splits after 14.
    QTest::newRow("digits, hundredths") << none << "40158630" << false << strip;
    QTest::newRow("digits, milliseconds") << none << "040158630" << false << strip;
    QTest::newRow("keypad digits") << last << "40158630" << true << strip;
    // A 1 could begin 10 to 19, so the colon has to end the hour.
    QTest::newRow("one-digit hour that could take a second")
        << none << "1:02:03.4" << false << QTime(1, 2, 3, 400);
    QTest::newRow("one-digit minutes and seconds")
        << none << "23:5:7,1" << false << QTime(23, 5, 7, 100);
    QTest::newRow("a digit taken back") << none << "4:01:59\b8.63" << false << strip;
    // The escape takes exactly four hex digits, so the 7 is a separate key. Shift and Tab goes
    // back from the fraction to the seconds, where 7 replaces 58.
    QTest::newRow("back to the seconds, typed over")
        << none << "4:01:58.63\u21e47" << false << QTime(4, 1, 7, 630);
    // The step is one millisecond on the fraction already read as 630, giving 631.
    QTest::newRow("arrow after typing")
        << none << "4:01:58.63\u2191" << false << QTime(4, 1, 58, 631);
}

// What is typed is shown as the time it makes, and that time is what the dialog gives.
void TestZeitDialog::typedFromTheStrip()
{
    QFETCH(std::optional<QTime>, lastClockTime);
    QFETCH(QString, typed);
    QFETCH(bool, keypad);
    QFETCH(QTime, time);

    ZeitDialog dialog(lastClockTime);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *edit = dialog.findChild<QTimeEdit *>();
    QVERIFY(edit);
    QCOMPARE(QApplication::focusWidget(), edit);

    QVERIFY(typeOnGermanKeyboard(edit, typed, keypad));
    // Checked before Enter, so the field must show the full form while still being edited:
    // "4:01:58.63" reads "04:01:58.630".
    QCOMPARE(edit->text(), time.toString(QStringLiteral("hh:mm:ss.zzz")));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QCOMPARE(dialog.time(), time);
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestZeitDialog)
#include "tst_zeitdialog.moc"
