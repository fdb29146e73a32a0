// The custom layout dialog: two grid-size combo boxes over the zone editor.
#include "ui/wall/custom_layout_widget.h"

#include "ui/wall/zone_config.h"

#include "ui_customlayoutwidget.h"

#include <QComboBox>

namespace {

// Offers rows and columns in two combo boxes and passes each change to the zone editor as a
// complete grid size. Counts are read from the item data through countOf(), not from the list
// position, which is one lower. getLayout() reads the form when called, so the dialog must still
// exist then.
void fillCounts(QComboBox* box)
{
    for (int n = 1; n <= ZoneConfig::kMaxCells; n++)
        box->addItem(QStringLiteral("%1").arg(n), n);
}

// An index of -1 (no selection) yields an invalid variant and so 0.
int countOf(const QComboBox* box, int index)
{
    return box->itemData(index, Qt::UserRole).toInt();
}

} // namespace

CustomLayoutWidget::CustomLayoutWidget(QWidget* parent, Qt::WindowFlags flags)
    : CustomLayoutDialog(parent, flags), ui(std::make_unique<Ui_CustomLayoutWidget>())
{
    ui->setupUi(this);
    fillCounts(ui->cmbGridRows);
    fillCounts(ui->cmbGridCols);
    // Selected before the connections: the editor keeps its own 9 x 16 default.
    ui->cmbGridRows->setCurrentIndex(8);
    // Items start at 1, so index 15 is 16 columns.
    ui->cmbGridCols->setCurrentIndex(15);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &CustomLayoutWidget::slotConfirm);
    connect(ui->cmbGridRows, &QComboBox::currentIndexChanged, this, &CustomLayoutWidget::slotGridRowsChanged);
    connect(ui->cmbGridCols, &QComboBox::currentIndexChanged, this, &CustomLayoutWidget::slotGridColsChanged);
}

// Defaulted here, where Ui_CustomLayoutWidget is a complete type, as the unique_ptr needs to
// delete it.
CustomLayoutWidget::~CustomLayoutWidget() = default;

ZoneConfig* CustomLayoutWidget::zoneEditor() const
{
    return ui->zoneWidget;
}

void CustomLayoutWidget::slotConfirm()
{
    accept();
}

// The new row count comes from the signal's index, the column count from the other box's current
// choice.
void CustomLayoutWidget::slotGridRowsChanged(int index)
{
    ui->zoneWidget->setGridSize(countOf(ui->cmbGridRows, index),
        countOf(ui->cmbGridCols, ui->cmbGridCols->currentIndex()));
}

void CustomLayoutWidget::slotGridColsChanged(int index)
{
    ui->zoneWidget->setGridSize(countOf(ui->cmbGridRows, ui->cmbGridRows->currentIndex()),
        countOf(ui->cmbGridCols, index));
}

Layout CustomLayoutWidget::getLayout() const
{
    Layout layout;
    layout.rows = countOf(ui->cmbGridRows, ui->cmbGridRows->currentIndex());
    layout.cols = countOf(ui->cmbGridCols, ui->cmbGridCols->currentIndex());
    layout.zones = ui->zoneWidget->getZoneList();
    return layout;
}

// The caller owns the dialog, even if a parent is given.
std::unique_ptr<CustomLayoutWidget> makeCustomLayoutWidget(QWidget* parent, Qt::WindowFlags flags)
{
    return std::make_unique<CustomLayoutWidget>(parent, flags);
}
