// The journal as the window shows it: its red line while it is not whole, the export of a day's
// records and the end-of-stage account.
#include "app/noticeboard.h"
#include "dispatch/senddesk.h"
#include "dispatch/timeledger.h"
#include "journal/journalexport.h"
#include "journal/journalfiles.h"
#include "journal/stageaccount.h"
#include "ui/accountwindow.h"
#include "ui/afterfirstpaint.h"
#include "ui/filedialogs.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QBrush>
#include <QDateEdit>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QScreen>

#include <algorithm>

void MainWindow::showJournalProblem(const QString &text)
{
    ui->statuslistWidget->insertItem(0, text);
    ui->statuslistWidget->item(0)->setForeground(QBrush(Qt::red));
    m_journalProblemLine = QPersistentModelIndex(ui->statuslistWidget->model()->index(0, 0));
}

void MainWindow::showJournalWhole(const QString &text)
{
    if (QListWidgetItem *line = ui->statuslistWidget->item(m_journalProblemLine.row())) {
        line->setText(text);
        line->setData(Qt::ForegroundRole, QVariant());
    }
    m_journalProblemLine = QPersistentModelIndex();
}

void MainWindow::on_actionZeiten_exportieren_triggered()
{
    QDialog ask(this);
    ask.setWindowTitle(tr("Zeiten exportieren"));
    auto *date = new QDateEdit(QDate::currentDate(), &ask);
    date->setObjectName(QStringLiteral("exportDate"));
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setCalendarPopup(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    auto *layout = new QFormLayout(&ask);
    layout->addRow(tr("Tag:"), date);
    layout->addRow(buttons);
    if (ask.exec() != QDialog::Accepted) {
        focusStartNumber();
        return;
    }
    const QDate day = date->date();

    const QString path = QFileDialog::getSaveFileName(
        this, tr("Zeiten exportieren"),
        QDir::current().filePath(
            QStringLiteral("zeiten-%1.csv").arg(day.toString(QStringLiteral("yyyy-MM-dd")))),
        tr("CSV-Dateien (*.csv)"), nullptr, fileDialogOptions());
    focusStartNumber();
    if (path.isEmpty())
        return;

    QStringList problems;
    const QByteArray csv = recordsCsv(readJournalFiles(QDir::currentPath(), &problems), day);
    for (const QString &problem : qAsConst(problems))
        qWarning().noquote() << problem;
    QString problem;
    if (!writeExportFile(path, csv, &problem)) {
        m_notices->alert(tr("%1 kann nicht geschrieben werden: %2")
                             .arg(QDir::toNativeSeparators(path), problem));
        return;
    }
    ui->statuslistWidget->insertItem(
        0, tr("Zeiten vom %1 exportiert: %2")
               .arg(day.toString(QStringLiteral("dd.MM.yyyy")), QDir::toNativeSeparators(path)));
}

void MainWindow::on_actionWP_abschliessen_triggered()
{
    showStageAccount();
}

void MainWindow::showStageAccount()
{
    const bool first = !m_account;
    if (first) {
        m_account = new AccountWindow(QDir::currentPath(), this);
        // It never takes the keyboard from the start number field by itself: the next car's
        // digits go where they always go. The operator clicks into it to use it.
        m_account->setAttribute(Qt::WA_ShowWithoutActivating);
        // Closed, it leaves the keyboard to the start number field.
        connect(m_account, &QDialog::finished, this, [this] {
            activateWindow();
            focusStartNumber();
        });
    }
    m_account->setEvent(m_desk->event().eventDirectory);
    m_account->showAccount(QDate::currentDate(), m_desk->event().stage);
    if (first)
        placeBeside(m_account);
    m_account->show();
    m_account->raise();
    // Where the system activates a new window all the same, the keyboard comes back at once.
    activateWindow();
    focusStartNumber();
}

void MainWindow::placeBeside(QWidget *window) const
{
    // Beside the main window where the screen has room; else over its right part, never over
    // the clock list and the start number field on its left, narrowed to fit where it must.
    const QScreen *screen = this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QRect main = frameGeometry();
    QSize size = window->sizeHint();
    if (!room.isValid()) {
        window->move(main.right() + 1, main.top());
        return;
    }
    size = size.boundedTo(room.size());
    QPoint at(main.right() + 1, main.top());
    if (at.x() + size.width() > room.right() + 1) {
        const int leftPart =
            std::max(ui->UhrlistWidget->mapToGlobal(QPoint()).x() + ui->UhrlistWidget->width(),
                     ui->StartNrlineEdit->mapToGlobal(QPoint()).x() +
                         ui->StartNrlineEdit->width()) +
            1;
        at.setX(std::max({room.left(), leftPart, room.right() + 1 - size.width()}));
        size.setWidth(std::max(window->minimumSizeHint().width(), room.right() + 1 - at.x()));
    }
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height())));
    window->resize(size);
    window->move(at);
}
