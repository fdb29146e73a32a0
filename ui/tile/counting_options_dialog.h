// "AI counting options": the counting mode, what to count, the analysis rate and the
// occupancy alert of one tile's next run, for one model package. Built in code; the
// tile runs it through the prompt seam and reads the choices after OK.
#pragma once

#include "analytics/model_manifest.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QFormLayout;
class QLabel;
class QSpinBox;

class CountingOptionsDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        int mode = 0;            // 0 line crossing, 1 zone occupancy, 2 conveyor
        int classId = -1;        // -1: the model default
        uint32_t fpsLimit = 0;   // 0: the package's rate
        uint32_t occupancyLimit = 0;
    };

    // classChosenForPackage: the choice's class and rate belong to this package.
    CountingOptionsDialog(const VextoraAnalytics::NativeModelManifest& manifest, const Choice& current,
        bool classChosenForPackage, QWidget* parent = nullptr);

    Choice choice() const;
    QString hintText() const;
    bool limitRowVisible() const;

private:
    void refresh();

    VextoraAnalytics::NativeModelManifest m_manifest;
    QFormLayout* m_form = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_classes = nullptr;
    QSpinBox* m_fps = nullptr;
    QSpinBox* m_limit = nullptr;
    QLabel* m_hint = nullptr;
    bool m_limitVisible = false;
};
