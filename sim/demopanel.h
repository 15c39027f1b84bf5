#pragma once

#include <QTimer>
#include <QWidget>

namespace Ui {
class DemoPanel;
}
class Demonstration;

// The trainer's controls beside the program's window: take a time on the simulated clock, let
// the clock take times by itself, and send the portal offline, slow or into errors.
class DemoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit DemoPanel(Demonstration &demo, QWidget *parent = nullptr);
    ~DemoPanel() override;

private:
    void scheduleNextTime();
    void showCounts();

    Ui::DemoPanel *ui;
    Demonstration &m_demo;
    QTimer m_autoClock;
};
