// The counting options of a tile, built in code.
#include "ui/tile/counting_options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Builds a modal form for counting mode, class, analysis rate and occupancy limit, prefilled from
// an earlier choice, and reads the widgets back as a new choice. Each combo entry carries its
// value as item data, with -1 standing for the model's default class, so the code never depends on
// labels or positions. A change of mode or class runs refresh(), which rewrites the hint and shows
// or hides the limit row. The class lookup serves both the labels and the preview notice.
const VextoraAnalytics::NativeCountingClass* findClass(
    const VextoraAnalytics::NativeModelManifest& manifest, int id)
{
    // Keeps the -1 of the default entry out of the loop, where the cast would turn it into
    // 4294967295 and compare it with real ids.
    if (id < 0)
        return nullptr;
    for (const auto& c : manifest.countingClasses) {
        if (c.id == uint32_t(id))
            return &c;
    }
    return nullptr;
}

} // namespace

CountingOptionsDialog::CountingOptionsDialog(const VextoraAnalytics::NativeModelManifest& manifest,
    const Choice& current, bool classChosenForPackage, QWidget* parent)
    : QDialog(parent)
    , m_manifest(manifest)
{
    setObjectName(QStringLiteral("countingAiOptionsDialog"));
    setWindowTitle(tr("AI counting options"));
    setModal(true);
    m_form = new QFormLayout(this);

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("countingAiMode"));
    m_mode->addItem(tr("Line crossing (IN / OUT)"), 0);
    m_mode->addItem(tr("Zone occupancy (Inside now)"), 1);
    m_mode->addItem(tr("Conveyor (Forward / Reverse)"), 2);
    // findData gives -1 for a mode that is not listed; max turns that into index 0, line crossing.
    m_mode->setCurrentIndex(std::max(0, m_mode->findData(current.mode)));
    m_form->addRow(tr("Counting mode:"), m_mode);

    auto display = [](const VextoraAnalytics::NativeCountingClass& c) {
        return c.preview ? tr("%1 (preview)").arg(c.label) : c.label;
    };
    m_classes = new QComboBox(this);
    m_classes->setObjectName(QStringLiteral("countingAiClasses"));
    const VextoraAnalytics::NativeCountingClass* named = nullptr;
    // The default entry can carry a class name only when the manifest's default is a single class;
    // with none or several it stays plain "Model default".
    if (manifest.classIds.size() == 1)
        named = findClass(manifest, int(manifest.classIds.front()));
    m_classes->addItem(named ? tr("%1 (model default)").arg(display(*named)) : tr("Model default"), -1);
    for (const auto& c : manifest.countingClasses) {
        // Comparing addresses works because named points into this same list. The default class is
        // thus not offered twice; if current.classId is that class, findData below returns -1 and
        // index 0, the default entry, is selected.
        if (&c != named)
            m_classes->addItem(display(c), int(c.id));
    }
    if (classChosenForPackage)
        m_classes->setCurrentIndex(std::max(0, m_classes->findData(current.classId)));
    m_form->addRow(tr("What to count:"), m_classes);

    m_fps = new QSpinBox(this);
    m_fps->setObjectName(QStringLiteral("countingAiFps"));
    m_fps->setRange(0, 30);
    m_fps->setSuffix(tr(" FPS"));
    // The spin box shows this text in place of its minimum, so 0 means the model's own rate.
    m_fps->setSpecialValueText(tr("Model default (%1 FPS)").arg(manifest.detectionFps));
    m_fps->setToolTip(tr("Maximum analysis rate. Lower values reduce load but may miss fast objects. The live "
                         "video frame rate is unchanged."));
    // An earlier rate is taken over only along with a class chosen for this package; otherwise the
    // rate starts at the default. A value above the range is clamped, so 45 becomes 30.
    m_fps->setValue(classChosenForPackage ? int(current.fpsLimit) : 0);
    m_form->addRow(tr("Analysis rate:"), m_fps);

    m_limit = new QSpinBox(this);
    m_limit->setObjectName(QStringLiteral("countingAiLimit"));
    m_limit->setRange(0, 999);
    m_limit->setSpecialValueText(tr("Off"));
    m_limit->setValue(int(current.occupancyLimit));
    m_form->addRow(tr("Alert when inside reaches:"), m_limit);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("countingAiHint"));
    m_hint->setWordWrap(true);
    m_hint->setMinimumWidth(300);
    m_form->addRow(m_hint);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Start counting"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_form->addRow(buttons);

    // Connected only after the combos are filled and the hint and limit widgets exist, since
    // refresh() uses them all. The direct call then sets the first hint and row state, as no
    // signal has reached it yet.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &CountingOptionsDialog::refresh);
    connect(m_classes, &QComboBox::currentIndexChanged, this, &CountingOptionsDialog::refresh);
    refresh();
}

void CountingOptionsDialog::refresh()
{
    const int mode = m_mode->currentData().toInt();
    QString hint;
    if (mode == 1)
        hint = tr("Mark two corners on the video. The occupancy alert is shown only on this tile.");
    else if (mode == 2)
        hint = tr("Draw the line across the belt. The arrow shows Forward; reverse passes are shown separately.");
    else
        hint = tr("Mark two points on the video. The arrow points in the IN direction.");
    int classId = m_classes->currentData().toInt();
    // Resolves the default entry to its real class, so a preview class is announced even when it
    // is picked as the default. With several default classes the id stays -1 and no notice is
    // added.
    if (classId < 0 && m_manifest.classIds.size() == 1)
        classId = int(m_manifest.classIds.front());
    const VextoraAnalytics::NativeCountingClass* selected = findClass(m_manifest, classId);
    if (selected && selected->preview)
        hint += QLatin1Char('\n')
            + tr("Preview class: verify detection and totals on your own video before using them operationally.");
    m_hint->setText(hint);
    m_limitVisible = mode == 1;
    m_form->setRowVisible(m_limit, m_limitVisible);
}

// Returns the limit in every mode: a 5 entered for zone occupancy is still returned after
// switching to line crossing, although its row is hidden. The class stays -1 for the default entry
// and is not resolved to an id.
CountingOptionsDialog::Choice CountingOptionsDialog::choice() const
{
    Choice c;
    c.mode = m_mode->currentData().toInt();
    c.classId = m_classes->currentData().toInt();
    c.fpsLimit = uint32_t(m_fps->value());
    c.occupancyLimit = uint32_t(m_limit->value());
    return c;
}

QString CountingOptionsDialog::hintText() const
{
    return m_hint->text();
}

// Answers from the flag refresh() keeps, because a widget's own isVisible() is false until the
// dialog is shown.
bool CountingOptionsDialog::limitRowVisible() const
{
    return m_limitVisible;
}
