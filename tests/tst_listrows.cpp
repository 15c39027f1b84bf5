#include "testwindow.h"
#include "ui/mainwindow.h"

#include <QListWidget>
#include <QScrollBar>
#include <QtTest>

namespace {

const QString shortRow = QStringLiteral(" 0001 08:00:00.00");
const QString longRow =
    QStringLiteral("Z | 417 | ") + QStringLiteral(" 0042 12:34:56.789 ").repeated(8);

// The size Qt's own list gives the row: a plain list lays out every row by its own contents.
QSize plainRowSize(const QListWidgetItem &row)
{
    QListWidget plain;
    plain.resize(200, 200);
    auto *copy = new QListWidgetItem(row);
    plain.addItem(copy);
    plain.show();
    return plain.visualItemRect(copy).size();
}

// Whether the row has at least the size the plain list gives it, and the scroll range reaches
// its right end.
bool fullyVisible(QListWidget *list, QListWidgetItem *row, QSize needed)
{
    const QRect rect = list->visualItemRect(row);
    const int reach = list->horizontalScrollBar()->maximum() + list->viewport()->width();
    return rect.width() >= needed.width() && rect.height() >= needed.height() &&
           reach >= needed.width();
}

// The window shown, in a scratch directory of its own, so that its journal and log stay out of
// the next test.
struct ShownWindow
{
    ScratchDirectory dir;
    MainWindow window;

    // The list of that name once the window is on screen; null if it never got there.
    QListWidget *list(const QString &name)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        return window.findChild<QListWidget *>(name);
    }
};

} // namespace

class TestListRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void longRowAfterShortOnes_data();
    void longRowAfterShortOnes();
    void rowsNarrowWhenTheWidestLeaves();
    void rowsKeepTheirOwnHeight();
    void longRowFarDownInALongList();
};

void TestListRows::longRowAfterShortOnes_data()
{
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("how");

    QTest::newRow("clock list, appended") << "UhrlistWidget"
                                          << "append";
    QTest::newRow("clock list, on top") << "UhrlistWidget"
                                        << "top";
    QTest::newRow("clock list, text changed") << "UhrlistWidget"
                                              << "text";
    QTest::newRow("clock list, larger font") << "UhrlistWidget"
                                             << "font";
    QTest::newRow("clock list, italic") << "UhrlistWidget"
                                        << "italic";
    QTest::newRow("sent list, on top") << "SendlistWidget"
                                       << "top";
    QTest::newRow("failure list, on top") << "failListWidget"
                                          << "top";
    QTest::newRow("status list, on top") << "statuslistWidget"
                                         << "top";
    QTest::newRow("driving times, on top with a cursor") << "returnListWidget"
                                                         << "cursor";
}

void TestListRows::longRowAfterShortOnes()
{
    QFETCH(QString, listName);
    QFETCH(QString, how);

    ShownWindow shown;
    QListWidget *list = shown.list(listName);
    QVERIFY(list);
    for (int k = 0; k < 5; ++k)
        list->addItem(shortRow);
    QVERIFY(waitUntil([&] { return list->visualItemRect(list->item(4)).isValid(); }));

    QListWidgetItem *row = nullptr;
    if (how == "append") {
        list->addItem(longRow);
        row = list->item(list->count() - 1);
    } else if (how == "top" || how == "cursor") {
        list->insertItem(0, longRow);
        row = list->item(0);
        if (how == "cursor")
            row->setData(Qt::DecorationRole, QStringLiteral("2024-05-01 10:00:00"));
    } else if (how == "text") {
        row = list->item(2);
        row->setText(longRow);
    } else {
        row = list->item(2);
        row->setText(longRow.left(40));
        QVERIFY(waitUntil([&] { return fullyVisible(list, row, plainRowSize(*row)); }));
        QFont font = row->font();
        if (how == "font")
            font.setPointSize(font.pointSize() * 2);
        else
            font.setItalic(true);
        row->setFont(font);
    }
    const QSize needed = plainRowSize(*row);
    QVERIFY(needed.width() > list->viewport()->width());
    QVERIFY2(waitUntil([&] { return fullyVisible(list, row, needed); }),
             qPrintable(QStringLiteral("row %1 of %2 needs %3x%4")
                            .arg(list->visualItemRect(row).width())
                            .arg(list->visualItemRect(row).height())
                            .arg(needed.width())
                            .arg(needed.height())));
}

void TestListRows::rowsNarrowWhenTheWidestLeaves()
{
    ShownWindow shown;
    QListWidget *list = shown.list("UhrlistWidget");
    QVERIFY(list);
    for (int k = 0; k < 5; ++k)
        list->addItem(shortRow);
    list->insertItem(3, longRow);
    QVERIFY(waitUntil([&] { return list->horizontalScrollBar()->maximum() > 0; }));

    delete list->takeItem(3);
    QVERIFY(waitUntil([&] { return list->horizontalScrollBar()->maximum() == 0; }));
    QVERIFY(list->visualItemRect(list->item(0)).width() <= list->viewport()->width());
}

void TestListRows::rowsKeepTheirOwnHeight()
{
    ShownWindow shown;
    QListWidget *list = shown.list("returnListWidget");
    QVERIFY(list);
    list->addItem(shortRow);
    list->addItem(shortRow);
    list->item(1)->setData(Qt::DecorationRole, QStringLiteral("2024-05-01 10:00:00"));
    const QSize plain = plainRowSize(*list->item(0));
    const QSize withCursor = plainRowSize(*list->item(1));
    QVERIFY(withCursor.height() > plain.height());
    QVERIFY(waitUntil(
        [&] { return list->visualItemRect(list->item(1)).height() == withCursor.height(); }));
    QCOMPARE(list->visualItemRect(list->item(0)).height(), plain.height());
    QCOMPARE(list->visualItemRect(list->item(1)).top(),
             list->visualItemRect(list->item(0)).bottom() + 1);
}

void TestListRows::longRowFarDownInALongList()
{
    ShownWindow shown;
    QListWidget *list = shown.list("SendlistWidget");
    QVERIFY(list);
    for (int k = 0; k < 3000; ++k)
        list->insertItem(0, shortRow);
    list->addItem(longRow);
    QListWidgetItem *last = list->item(list->count() - 1);
    const QSize needed = plainRowSize(*last);
    QVERIFY(waitUntil([&] { return fullyVisible(list, last, needed); }));

    list->scrollToItem(last);
    const auto inRow = [&] { return list->visualItemRect(last).topLeft() + QPoint(2, 2); };
    QVERIFY(waitUntil([&] { return list->viewport()->rect().contains(inRow()); }));
    QCOMPARE(list->itemAt(inRow()), last);
}

QTEST_MAIN(TestListRows)
#include "tst_listrows.moc"
