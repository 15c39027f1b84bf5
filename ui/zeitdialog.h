#pragma once

#include <QDateTimeEdit>
#include <QDialog>
#include <QTime>

#include <optional>

namespace Ui {
class ZeitDialog;
}

// Asks for a time of day to the millisecond, for a time the clock missed, read from its printer
// strip. It opens at the last time the clock took (blank without one) and accepts only once a
// time has been typed: a reflex Enter must not make a time.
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
    void timeEdited();

    Ui::ZeitDialog *ui;
    QTime m_opened; // what the field opened with: no time typed yet
    // The section the last key typed a digit into; none after any other key.
    QDateTimeEdit::Section m_typedInto = QDateTimeEdit::NoSection;
};
