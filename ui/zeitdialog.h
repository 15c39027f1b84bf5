#pragma once

#include <QDialog>
#include <QTime>

#include <array>
#include <optional>

class QKeyEvent;
class QLineEdit;

namespace Ui {
class ZeitDialog;
}

// Asks for a time of day to the millisecond, for a time the clock missed, read from its printer
// strip. It opens at the last time the clock took (blank without one) and accepts only once a
// time has been typed: a reflex Enter must not make a time. The time is typed as the strip
// prints it, "4:01:58.63", with colons, dots or a decimal comma, from the keypad too, or as
// digits alone; the field always shows the whole time that the dialog gives.
class ZeitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ZeitDialog(std::optional<QTime> lastClockTime = std::nullopt,
                        QWidget *parent = nullptr);
    ~ZeitDialog() override;

    QTime time() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The time being typed, read from the characters typed rather than from where the field's
    // own key handling leaves its cursor: the digits typed into each section (hours, minutes,
    // seconds, fraction) over the time the typing began at. Keys without a character, Shift
    // for the ":" among them, leave it as it is.
    struct Typing
    {
        int first = 0;   // the section the typing began in
        int section = 0; // the section the next digit goes to
        QTime base;      // what a section shows before a digit is typed into it
        std::array<QString, 4> digits;
    };

    bool typeKey(const QKeyEvent &key);
    Typing &typing();
    void typeDigit(int digit);
    void typeSeparator();
    void takeBack();
    void showTyped();
    void timeEdited();

    Ui::ZeitDialog *ui;
    QLineEdit *m_text = nullptr; // the field's text, which takes the clicks into it
    QTime m_opened;              // what the field opened with: no time typed yet
    std::optional<Typing> m_typing;
    bool m_showingTyped = false; // the field is being set to the typed time
};
