#include "ui/zeitdialog.h"

#include "ui_zeitdialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int fraction = 3;
constexpr std::array<QDateTimeEdit::Section, 4> sections{
    QDateTimeEdit::HourSection, QDateTimeEdit::MinuteSection, QDateTimeEdit::SecondSection,
    QDateTimeEdit::MSecSection};
constexpr std::array<int, 3> highest{23, 59, 59};

int partOf(const QTime &time, int section)
{
    switch (section) {
    case 0:
        return time.hour();
    case 1:
        return time.minute();
    case 2:
        return time.second();
    default:
        return time.msec();
    }
}

bool isSeparator(const QString &text)
{
    return text == QLatin1String(":") || text == QLatin1String(".") || text == QLatin1String(",");
}

} // namespace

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
    m_text = ui->timeEdit->findChild<QLineEdit *>();
    if (m_text)
        m_text->installEventFilter(this);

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
    // A click puts the cursor where the operator wants it: what is typed next goes there.
    if (watched == m_text && event->type() == QEvent::MouseButtonPress)
        m_typing.reset();
    if (watched == ui->timeEdit && event->type() == QEvent::KeyPress &&
        typeKey(static_cast<const QKeyEvent &>(*event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Takes the keys that type a time; the field keeps its own (arrows, Tab, Enter). True when the
// key is taken.
bool ZeitDialog::typeKey(const QKeyEvent &key)
{
    const QString text = key.text();
    const bool plain =
        !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && text.size() == 1 && text.at(0) >= QLatin1Char('0') &&
        text.at(0) <= QLatin1Char('9')) {
        typeDigit(text.at(0).unicode() - '0');
        return true;
    }
    if (plain && isSeparator(text)) {
        typeSeparator();
        return true;
    }
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) {
        takeBack();
        return true;
    }
    // No other character makes a time; the field would refuse it anyway.
    if (plain && !text.isEmpty() && text.at(0).isPrint())
        return true;
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The blank steps from the hours, shown.
        if (!ui->timeEdit->specialValueText().isEmpty()) {
            ui->timeEdit->setSpecialValueText(QString());
            ui->timeEdit->setSelectedSection(QDateTimeEdit::HourSection);
        }
        break;
    default:
        break;
    }
    // The field's own editing: typing afterwards begins where its cursor is.
    m_typing.reset();
    return false;
}

// The first time typed in the dialog is a new one: the sections not typed yet are zero, not
// left from the time the field opened with. After the field's own keys, typing goes to the
// section its cursor is in and changes the time from there on.
ZeitDialog::Typing &ZeitDialog::typing()
{
    if (!m_typing) {
        Typing typing;
        typing.base = QTime(0, 0);
        if (ui->timeEdit->specialValueText().isEmpty()) {
            const auto at =
                std::find(sections.begin(), sections.end(), ui->timeEdit->currentSection());
            typing.first = at == sections.end() ? 0 : int(at - sections.begin());
            typing.base = ui->timeEdit->time();
        }
        typing.section = typing.first;
        m_typing = typing;
    }
    return *m_typing;
}

// A section moves on by itself once it is full, or once no further digit could make it valid
// ("4" is hour 4); a digit that makes no valid time is refused.
void ZeitDialog::typeDigit(int digit)
{
    Typing &t = typing();
    QString &digits = t.digits[std::size_t(t.section)];
    if (t.section == fraction) {
        if (digits.size() < 3)
            digits += QChar('0' + digit);
    } else {
        const int value = digits.toInt() * 10 + digit;
        const int most = highest[std::size_t(t.section)];
        if (value <= most) {
            digits += QChar('0' + digit);
            if (digits.size() == 2 || value * 10 > most)
                ++t.section;
        }
    }
    showTyped();
}

// A separator ends the section typed into ("4:" is hour 4). After a section that moved on by
// itself, the next one has no digit yet and the separator is the one the strip prints there.
void ZeitDialog::typeSeparator()
{
    if (!m_typing)
        return;
    Typing &t = *m_typing;
    if (t.section < fraction && !t.digits[std::size_t(t.section)].isEmpty())
        ++t.section;
    showTyped();
}

// Backspace takes back the last digit typed, into the section before if this one has none.
void ZeitDialog::takeBack()
{
    if (!m_typing)
        return;
    Typing &t = *m_typing;
    if (t.digits[std::size_t(t.section)].isEmpty() && t.section > t.first)
        --t.section;
    t.digits[std::size_t(t.section)].chop(1);
    showTyped();
}

void ZeitDialog::showTyped()
{
    const Typing &t = *m_typing;
    std::array<int, 4> parts{};
    for (int section = 0; section < 4; ++section) {
        const QString &digits = t.digits[std::size_t(section)];
        if (digits.isEmpty())
            parts[std::size_t(section)] = partOf(t.base, section);
        else if (section == fraction) // ".63" is 630 milliseconds
            parts[std::size_t(section)] = (digits + QStringLiteral("00")).left(3).toInt();
        else
            parts[std::size_t(section)] = digits.toInt();
    }
    ui->timeEdit->setSpecialValueText(QString());
    m_showingTyped = true;
    ui->timeEdit->setTime(QTime(parts[0], parts[1], parts[2], parts[3]));
    m_showingTyped = false;
    ui->timeEdit->setSelectedSection(sections[std::size_t(t.section)]);
}

void ZeitDialog::timeEdited()
{
    // Changed by the field itself (arrows, the wheel): typing begins anew.
    if (!m_showingTyped)
        m_typing.reset();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(time() != m_opened);
}
