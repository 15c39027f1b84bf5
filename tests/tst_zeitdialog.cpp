#include "ui/zeitdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QTime>)

// The manual time entry as the operator meets it: opened at the clock's last time or blank,
// worked with the keyboard alone.
class TestZeitDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyboard_data();
    void keyboard();
};

void TestZeitDialog::keyboard_data()
{
    QTest::addColumn<std::optional<QTime>>("lastClockTime");
    QTest::addColumn<QString>("shownAtFirst");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result"); // -1: still open
    QTest::addColumn<QTime>("time"); // when accepted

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
    QTest::newRow("one-digit hour with separators, Enter")
        << none << ""
        << "9:15:07.3" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(9, 15, 7, 300);
    QTest::newRow("decimal comma, Enter")
        << none << ""
        << "14:03:27,41" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(14, 3, 27, 410);
    QTest::newRow("hundredths, Enter")
        << none << ""
        << "14032741" << int(Qt::Key_Return) << int(QDialog::Accepted) << QTime(14, 3, 27, 410);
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

QTEST_MAIN(TestZeitDialog)
#include "tst_zeitdialog.moc"
