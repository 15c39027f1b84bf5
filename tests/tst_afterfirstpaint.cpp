#include "ui/afterfirstpaint.h"

#include <QWidget>
#include <QtTest>

namespace {

// A window that counts its paints, and what the work saw of them when it ran.
class CountingWindow : public QWidget
{
public:
    int paints = 0;
    QList<int> paintsWhenWorkRan;

    CountingWindow()
    {
        resize(200, 100);
        afterFirstPaint(this, [this] { paintsWhenWorkRan << paints; });
    }

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class TestAfterFirstPaint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsOnceAfterTheFirstPaint()
    {
        CountingWindow window;
        QCoreApplication::processEvents();
        QVERIFY(window.paintsWhenWorkRan.isEmpty());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.paintsWhenWorkRan.size(), 1);
        QVERIFY(window.paintsWhenWorkRan.first() >= 1);
        const int paints = window.paints;
        window.repaint();
        window.hide();
        window.show();
        QTRY_VERIFY(window.paints > paints + 1);
        QCoreApplication::processEvents();
        QCOMPARE(window.paintsWhenWorkRan.size(), 1);
    }

    // Shown, but painted only later (started minimised): the work does not wait for the paint.
    void runsForAWindowShownButNotPainted()
    {
        CountingWindow window;
        window.setUpdatesEnabled(false);
        window.show();
        QTRY_COMPARE(window.paintsWhenWorkRan.size(), 1);
        QCOMPARE(window.paintsWhenWorkRan.first(), 0);
        QCOMPARE(window.paints, 0);
    }
};

QTEST_MAIN(TestAfterFirstPaint)
#include "tst_afterfirstpaint.moc"
