#include "demopanel.h"

#include "demonstration.h"
#include "ui_demopanel.h"

#include <QRandomGenerator>

#include <iterator>

namespace {
// The order of the mode list's items.
const PortalStandIn::Mode modes[] = {PortalStandIn::Mode::Normal, PortalStandIn::Mode::Offline,
                                     PortalStandIn::Mode::Slow,   PortalStandIn::Mode::Error,
                                     PortalStandIn::Mode::Drop,   PortalStandIn::Mode::Untrusted,
                                     PortalStandIn::Mode::Silent};
} // namespace

DemoPanel::DemoPanel(Demonstration &demo, QWidget *parent)
    : QWidget(parent), ui(new Ui::DemoPanel), m_demo(demo)
{
    ui->setupUi(this);
    ui->lineLabel->setText(tr("Uhrleitung: %1").arg(demo.clock.lineName()));
    ui->portalLabel->setText(tr("Portal und Zeitnahme: %1").arg(demo.standIn.timingServiceBase()));
    connect(ui->takeTimeButton, &QPushButton::clicked, this, [this] { m_demo.clock.takeNow(); });
    connect(ui->wrongDigitButton, &QPushButton::clicked, this,
            [this] { m_demo.clock.takeNow(ClockSimulator::Fault::WrongDigit); });
    connect(ui->lostRecordButton, &QPushButton::clicked, this,
            [this] { m_demo.clock.takeNow(ClockSimulator::Fault::Lost); });
    connect(ui->portalModeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                // The index is used directly in modes, so both lists must keep the same order. The
                // bounds turn -1, the index of an empty selection, into 0, which is Normal.
                m_demo.standIn.setMode(modes[qBound(0, index, int(std::size(modes)) - 1)]);
            });
    // Switching on begins with a full wait, so no time is taken at once.
    connect(ui->autoClockCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { on ? scheduleNextTime() : m_autoClock.stop(); });
    connect(&demo.clock, &ClockSimulator::recordSent, this, &DemoPanel::showCounts);
    connect(&demo.standIn, &PortalStandIn::timeStored, this, &DemoPanel::showCounts);

    m_autoClock.setSingleShot(true);
    connect(&m_autoClock, &QTimer::timeout, this, [this] {
        m_demo.clock.takeNow();
        scheduleNextTime();
    });
    // A state given to the check box by setupUi() came before toggled() was connected, so the
    // first wait has to be started here.
    scheduleNextTime();
    showCounts();
}

DemoPanel::~DemoPanel()
{
    delete ui;
}

void DemoPanel::scheduleNextTime()
{
    // Waits 4000 to 8999 ms; starting a running timer begins its wait again.
    m_autoClock.start(QRandomGenerator::global()->bounded(4000, 9000));
}

void DemoPanel::showCounts()
{
    // The numbers need not agree: the first leaves out lost records, and the second counts a time
    // again when it is stored twice.
    ui->countLabel->setText(tr("Zeiten genommen: %1, beim Portal gespeichert: %2")
                                .arg(m_demo.clock.recordsSent())
                                .arg(m_demo.standIn.storedTimes().size()));
}
