// The video tour settings dialog: how many tiles a tour page shows, how long a page
// stays and whether the tour starts with the application. It edits a copy of the
// window's PollConfig and saves the three settings itself when confirmed; the owner
// copies the record back after exec() returned Accepted.
#pragma once

#include "ui/kit/dialog_title_bar.h"

#include <memory>

class Ui_VideoPollSetting;

// The main window's video tour record.
struct PollConfig {
    int numOfPollWindows = 4; // tiles of a tour page
    int pollInterval = 60;    // seconds between tour steps
    signed char autoStartPoll = 0;

    // The stored settings; the getters keep each within the dialog's range.
    static PollConfig fromSettings();
};

class VideoPollSetting : public DialogTitleBar {
    Q_OBJECT

public:
    // The window counts offered, in order, up to maxWindows.
    static constexpr int kWindowCounts[] = {1, 4, 6, 8, 9, 16};

    VideoPollSetting(const PollConfig& config, QWidget* parent, Qt::WindowFlags flags, int maxWindows);
    ~VideoPollSetting() override;

    // The record as confirmed (the constructor's copy until then).
    const PollConfig& config() const { return m_config; }

public slots:
    // Takes the form into the record, saves the three settings and accepts.
    void slotConfirm();

private:
    void initDialog();

    std::unique_ptr<Ui_VideoPollSetting> ui;
    PollConfig m_config;
    int m_maxWindows = 16;
};
