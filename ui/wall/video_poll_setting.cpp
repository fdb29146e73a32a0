// The video tour settings dialog.
#include "ui/wall/video_poll_setting.h"

#include "app/app_settings.h"

#include "ui_videopollsetting.h"

#include <algorithm>

// Carries the tour settings from the store through a PollConfig into the form, and back on
// confirmation. slotConfirm() updates the record and saves it before accepting, so the owner finds
// both current after exec(). Cancelling changes neither.
PollConfig PollConfig::fromSettings()
{
    PollConfig config;
    config.numOfPollWindows = getNumOfPollWindows();
    config.pollInterval = getPollInterval();
    config.autoStartPoll = getAutoStartPoll();
    return config;
}

VideoPollSetting::VideoPollSetting(const PollConfig& config, QWidget* parent, Qt::WindowFlags flags, int maxWindows)
    : DialogTitleBar(parent, flags), ui(std::make_unique<Ui_VideoPollSetting>()), m_config(config),
      m_maxWindows(maxWindows)
{
    ui->setupUi(this);
    initDialog();
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &VideoPollSetting::slotConfirm);
}

VideoPollSetting::~VideoPollSetting() = default;

void VideoPollSetting::initDialog()
{
    for (int count : kWindowCounts) {
        if (count <= m_maxWindows)
            ui->cmbPollWindows->addItem(QString::number(count), count);
    }
    // A stored 9 with a limit of 6 selects 6. A stored 5 under a limit of 16 is not on offer, so
    // the fallback selects 8.
    int index = ui->cmbPollWindows->findData(std::min(m_config.numOfPollWindows, m_maxWindows));
    if (index < 0)
        index = ui->cmbPollWindows->findData(std::min(m_maxWindows, 8));
    ui->cmbPollWindows->setCurrentIndex(index);
    ui->spinPollInterval->setValue(m_config.pollInterval);
    ui->chkAutoStartPolling->setChecked(m_config.autoStartPoll != 0);
}

void VideoPollSetting::slotConfirm()
{
    m_config.autoStartPoll = ui->chkAutoStartPolling->isChecked() ? 1 : 0;
    // With nothing selected the count is set to 0 without reading the item data.
    m_config.numOfPollWindows = ui->cmbPollWindows->currentIndex() >= 0 ? ui->cmbPollWindows->currentData().toInt() : 0;
    m_config.pollInterval = ui->spinPollInterval->value();
    savePollInterval(m_config.pollInterval);
    saveNumOfPollWindows(m_config.numOfPollWindows);
    saveAutoStartPoll(m_config.autoStartPoll);
    accept();
}
