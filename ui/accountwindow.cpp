/*
 * Shows the times of a day, or of one stage of it, as a table with a summary and warnings, and
 * hands the same account to PDF, CSV or a printer. Every route that loads data ends in
 * showAccount(), which reads the journal files, builds the account and passes it to display().
 * display() keeps it in m_account, and that copy supplies the day and stage for the next reread as
 * well as the content to export. Saving and printing reread first and report last, because loading
 * and reporting share one message label.
 */
#include "ui/accountwindow.h"

#include "journal/journalexport.h"
#include "journal/journalfiles.h"
#include "ui/accountprint.h"
#include "ui/filedialogs.h"
#include "ui/printerdialog.h"
#include "ui_accountwindow.h"

#include <QBrush>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>

// Reads no journal: the window stays empty until showAccount() is called with a day.
AccountWindow::AccountWindow(const QString &directory, QWidget *parent)
    : QDialog(parent), ui(new Ui::AccountWindow), m_directory(directory)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("accountWindow"));
    ui->accountTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->accountTable->horizontalHeader()->setStretchLastSection(true);
    ui->accountTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // A new day keeps the chosen stage, even if that day has no time for it yet.
    connect(ui->accountDay, &QDateEdit::dateChanged, this,
            [this](const QDate &day) { showAccount(day, m_account.stage); });
    // activated comes only from the operator's own choice, not from the refilling of the list in
    // display().
    connect(ui->accountStage, qOverload<int>(&QComboBox::activated), this, &AccountWindow::choose);
    connect(ui->rereadButton, &QPushButton::clicked, this, &AccountWindow::reread);
    connect(ui->printButton, &QPushButton::clicked, this, &AccountWindow::print);
    connect(ui->pdfButton, &QPushButton::clicked, this, [this] {
        askAndSave(tr("Als PDF speichern"), QStringLiteral("pdf"), tr("PDF-Dateien (*.pdf)"));
    });
    connect(ui->csvButton, &QPushButton::clicked, this, [this] {
        askAndSave(tr("Als CSV speichern"), QStringLiteral("csv"), tr("CSV-Dateien (*.csv)"));
    });
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
}

AccountWindow::~AccountWindow()
{
    delete ui;
}

// `day` and `stage` may refer into m_account itself, as they do when reread() calls. display()
// overwrites m_account, so neither may be used after it.
void AccountWindow::showAccount(const QDate &day, const QString &stage)
{
    QStringList problems;
    const QVector<QByteArray> journals = readJournalFiles(m_directory, &problems);
    const QDateTime readAt = QDateTime::currentDateTime();
    // The whole day is built even when one stage is wanted, since the list of stages to choose
    // from is taken from it. Both accounts come from the same journal contents and carry the same
    // reading time.
    StageAccount wholeDay = buildStageAccount(journals, day);
    wholeDay.readAt = readAt;
    m_stages = accountStages(wholeDay);
    // A stage chosen that has no time yet is offered all the same.
    if (!stage.isEmpty() && !m_stages.contains(stage))
        m_stages << stage;
    // With no problems the joined text is empty, which clears whatever message stood there before.
    tell(problems.join(QLatin1Char('\n')), true);
    if (stage.isEmpty()) {
        display(wholeDay);
        return;
    }
    StageAccount ofStage = buildStageAccount(journals, day, stage);
    ofStage.readAt = readAt;
    display(ofStage);
}

void AccountWindow::reread()
{
    showAccount(m_account.day, m_account.stage);
}

// Entry 0 is "Alle WP", so the stages sit one place further down than in m_stages: with stages 1
// and 3, entry 2 gives m_stages[1], stage 3. An index past the end yields an empty string and so
// the whole day.
void AccountWindow::choose(int stageIndex)
{
    showAccount(m_account.day, stageIndex <= 0 ? QString() : m_stages.value(stageIndex - 1));
}

void AccountWindow::display(const StageAccount &account)
{
    m_account = account;
    {
        // Setting another day here would otherwise emit dateChanged and start showAccount() again
        // from within its own display.
        const QSignalBlocker quietDay(ui->accountDay);
        const QSignalBlocker quietStage(ui->accountStage);
        ui->accountDay->setDate(account.day);
        ui->accountStage->clear();
        ui->accountStage->addItem(tr("Alle WP"));
        for (const QString &stage : qAsConst(m_stages))
            ui->accountStage->addItem(tr("WP %1").arg(stage));
        // The reverse of choose(): with stages 1 and 3, stage 3 is found at 1 and selects entry 2.
        // A stage missing from m_stages would give -1 + 1 = 0, "Alle WP"; showAccount() prevents
        // that by adding the stage to the list first.
        ui->accountStage->setCurrentIndex(
            account.stage.isEmpty() ? 0 : int(m_stages.indexOf(account.stage)) + 1);
    }
    setWindowTitle(tr("WP abschließen – %1").arg(account.title()));

    // Red while a time waits for a decision: the stage is not closed yet.
    ui->summaryLabel->setText(account.summary());
    ui->summaryLabel->setStyleSheet(account.settled()
                                        ? QStringLiteral("font-weight: bold;")
                                        : QStringLiteral("font-weight: bold; color: #b00000;"));
    ui->warningList->clear();
    ui->warningList->addItems(account.warnings);
    // The row height is measured on row 0, so the items must be in the list before. With 8
    // warnings, rows of 18 pixels and a frame of 1, the height is 5 * 18 + 2 + 4 = 96, and the
    // rest is reached by scrolling.
    ui->warningList->setVisible(!account.warnings.isEmpty());
    // As high as its lines, up to a few: the table below is what the page is about.
    if (!account.warnings.isEmpty())
        ui->warningList->setFixedHeight(std::min(5, int(account.warnings.size())) *
                                            ui->warningList->sizeHintForRow(0) +
                                        2 * ui->warningList->frameWidth() + 4);

    // Rows beyond the new count are dropped with their items; in the rows that stay, setItem()
    // replaces and deletes the old item. The table owns each item it is given.
    ui->accountTable->setRowCount(account.rows.size());
    for (int row = 0; row < account.rows.size(); ++row) {
        const AccountRow &time = account.rows[row];
        QStringList fate{time.fateText()};
        if (time.manual)
            fate << tr("von Hand eingegeben");
        const QStringList corrections = time.corrections();
        fate << corrections;
        // Red while undecided or while the portal holds it under a number it no longer goes with.
        const bool red = !time.settled() || !corrections.isEmpty();
        const QStringList cells = {
            time.runningNumber ? QString::number(*time.runningNumber) : QString(),
            time.timeOfDay(),
            time.stage,
            time.timeType,
            time.startNumber,
            time.decided.isValid() ? time.decided.toString(QStringLiteral("HH:mm:ss")) : QString(),
            fate.join(QStringLiteral(" · "))};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            if (red)
                item->setForeground(QBrush(QColor(0xb0, 0, 0)));
            // The last column can hold several remarks in one line, so its tip lists them one
            // below the other.
            if (column == cells.size() - 1)
                item->setToolTip(fate.join(QLatin1Char('\n')));
            ui->accountTable->setItem(row, column, item);
        }
    }
}

void AccountWindow::tell(const QString &text, bool problem)
{
    ui->problemLabel->setText(text);
    ui->problemLabel->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
}

// For stage 3 and a PDF the name starts with "abschluss-wp3-", followed by the day and ".pdf", in
// the directory of the journals. All three parts are filled in by one arg() call, so a percent
// sign in a stage is not taken for a placeholder.
QString AccountWindow::suggestedName(const QString &suffix) const
{
    const QString stage = m_account.stage.isEmpty() ? QStringLiteral("alle-wp")
                                                    : QStringLiteral("wp%1").arg(m_account.stage);
    return QDir(m_directory)
        .filePath(QStringLiteral("abschluss-%1-%2.%3")
                      .arg(stage, m_account.day.toString(QStringLiteral("yyyy-MM-dd")), suffix));
}

void AccountWindow::askAndSave(const QString &what, const QString &suffix, const QString &filter)
{
    const QString path = QFileDialog::getSaveFileName(this, what, suggestedName(suffix), filter,
                                                      nullptr, fileDialogOptions());
    // An empty path means the dialog was cancelled; the account and the message stay as they are.
    if (path.isEmpty())
        return;
    // The format follows the button pressed, not the ending of the chosen file name.
    if (suffix == QLatin1String("pdf"))
        savePdf(path);
    else
        saveCsv(path);
}

bool AccountWindow::savePdf(const QString &path)
{
    // Always the present: what arrived since the window was opened is on the sheet too.
    reread();
    const QByteArray pdf = accountPdf(m_account, m_event);
    if (pdf.isEmpty())
        return tellSaved(path, tr("Die PDF-Datei konnte nicht erzeugt werden."));
    // An empty `problem` after writing is what tellSaved() takes as success.
    QString problem;
    writeExportFile(path, pdf, &problem);
    return tellSaved(path, problem);
}

bool AccountWindow::saveCsv(const QString &path)
{
    reread();
    QString problem;
    writeExportFile(path, accountCsv(m_account), &problem);
    return tellSaved(path, problem);
}

bool AccountWindow::tellSaved(const QString &path, const QString &problem)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!problem.isEmpty()) {
        tell(tr("%1 kann nicht geschrieben werden: %2").arg(shown, problem), true);
        return false;
    }
    tell(tr("Gespeichert: %1").arg(shown), false);
    return true;
}

void AccountWindow::print()
{
    // Window-modal and without an event loop of its own: the clock's records and the portal's
    // answers go on being taken while the printer is chosen.
    auto *dialog = new PrinterDialog(QPrinterInfo::availablePrinterNames(),
                                     QPrinterInfo::defaultPrinterName(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (!dialog->hasPrinters())
        tell(tr("Kein Drucker eingerichtet: die Übersicht kann als PDF gespeichert werden."), true);
    // Runs after print() has returned, hence the dialog pointer is captured by value. An empty
    // printer name leads to the PDF route.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString printer = dialog->chosenPrinter();
        if (printer.isEmpty())
            askAndSave(tr("Als PDF speichern"), QStringLiteral("pdf"), tr("PDF-Dateien (*.pdf)"));
        else
            printOn(printer);
    });
    dialog->open();
}

void AccountWindow::printOn(const QString &printerName)
{
    reread();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    // Set after the reread, so that the print job is named after the account that is really
    // printed.
    printer.setDocName(m_account.title());
    // Painting is tried only on a valid printer; an invalid one and a failed painting give the
    // same message.
    if (!printer.isValid() || !paintAccount(m_account, m_event, &printer))
        tell(tr("Der Drucker nimmt die Übersicht nicht an."), true);
    else
        tell(tr("Gedruckt: %1").arg(m_account.title()), false);
}
