#include "ui/zeitdialog.h"

#include "ui_zeitdialog.h"

#include <QKeyEvent>
#include <QPushButton>

ZeitDialog::ZeitDialog(std::optional<QTime> lastClockTime, QWidget *parent)
    : QDialog(parent), ui(new Ui::ZeitDialog)
{
    ui->setupUi(this);
    // Without a last time the field opens at its lowest value shown as a blank, so that it never
    // offers midnight as a time.
    ui->timeEdit->setSpecialValueText(QStringLiteral(" "));
    m_opened =
        lastClockTime && lastClockTime->isValid() ? *lastClockTime : ui->timeEdit->minimumTime();
    ui->timeEdit->setTime(m_opened);
    ui->timeEdit->setFocus();
    ui->timeEdit->installEventFilter(this);

    // Enter goes to OK, which stays disabled until a time is typed; no button takes Enter
    // for itself when it has the focus.
    for (QAbstractButton *button : ui->buttonBox->buttons())
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setAutoDefault(false);
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setEnabled(false);
    connect(ui->timeEdit, &QTimeEdit::timeChanged, this, &ZeitDialog::timeEdited);
}

ZeitDialog::~ZeitDialog()
{
    delete ui;
}

QTime ZeitDialog::time() const
{
    return ui->timeEdit->time();
}

bool ZeitDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->timeEdit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    const QString text = key->text();
    // The blank swallows what is typed into it: the first key that edits the time shows the
    // field's digits, with the hours ready to be typed over.
    if (!ui->timeEdit->specialValueText().isEmpty() &&
        ((!text.isEmpty() && text.at(0).isPrint()) || key->key() == Qt::Key_Up ||
         key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
         key->key() == Qt::Key_PageDown)) {
        ui->timeEdit->setSpecialValueText(QString());
        ui->timeEdit->setSelectedSection(QDateTimeEdit::HourSection);
    }
    // A time is typed as the strip prints it, "9:15:07.41" (a decimal comma from the keypad
    // too). The field moves on by itself once a section is full; the separator typed after it
    // must not move on once more and put the minutes into the seconds.
    const QDateTimeEdit::Section typedInto = m_typedInto;
    m_typedInto = text.size() == 1 && text.at(0).isDigit() ? ui->timeEdit->currentSection()
                                                           : QDateTimeEdit::NoSection;
    const bool separator =
        text == QLatin1String(":") || text == QLatin1String(".") || text == QLatin1String(",");
    if (separator && typedInto != QDateTimeEdit::NoSection &&
        ui->timeEdit->currentSection() != typedInto)
        return true;
    return QDialog::eventFilter(watched, event);
}

void ZeitDialog::timeEdited()
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(time() != m_opened);
}
