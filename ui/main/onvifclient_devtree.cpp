// The device tree in the camera panel: its set-up, the search text and filter
// boxes applied to it, the hint line under it, and the check that a camera is
// selected before a command that needs one.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/device_tree_columns.h"
#include "ui/kit/prompt.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_workspace_panel.h"

#include "ui_OnvifClient.h"

#include <QCheckBox>
#include <QTabBar>

// Puts the camera tree over the shared model and narrows its rows by the search text and two check
// boxes. The boxes and the tab bar come in through setCameraFilterControls and may be missing, so
// they are tested for null before use. A filter change runs the tree's filter, whose match count
// then picks the hint; on a workspace tab after the first it refreshes the workspace list instead.
// ensureDeviceSelected stands apart from this and works on the tree's current row.
DeviceTree* OnvifClient::deviceTree() const
{
    return ui->devTree;
}

WidgetManager* OnvifClient::widgetManager() const
{
    return ui->widgetManager;
}

void OnvifClient::initDevTree()
{
    DeviceTree* tree = ui->devTree;
    // Without a model the tree is still set up but stays empty, as nothing here attaches one
    // later.
    if (m_ppDeviceModel != nullptr && *m_ppDeviceModel != nullptr) {
        (*m_ppDeviceModel)->useCompactRows();
        tree->setModel(*m_ppDeviceModel);
    }
    tree->setLiveDropTarget(ui->widgetManager);
    tree->setRootIsDecorated(true);
    tree->setIndentation(16);
    // A double-click opens the row, so it must not fold or unfold the branch as well.
    tree->setExpandsOnDoubleClick(false);
    // Lets the view measure one row and use its height for the rest, which holds only while all
    // rows are equally high.
    tree->setUniformRowHeights(true);
    tree->setIconSize(QSize(16, 16));
    tree->setWordWrap(false);
    tree->setTextElideMode(Qt::ElideMiddle);
    configureDeviceTreeColumns();
    initLiveWorkspace();
}

void OnvifClient::configureDeviceTreeColumns()
{
    ::configureDeviceTreeColumns(*ui->devTree);
}

void OnvifClient::setCameraFilterControls(QCheckBox* makerBox, QCheckBox* ipv6Box, QTabBar* workspaceTabs)
{
    makerFilterBox_ = makerBox;
    ipv6FilterBox_ = ipv6Box;
    workspaceTabs_ = workspaceTabs;
}

void OnvifClient::slotDeviceFilterChanged(QString filterText)
{
    if (m_ppDeviceModel == nullptr || *m_ppDeviceModel == nullptr)
        return;
    if (workspaceTabs_ != nullptr && workspaceTabs_->currentIndex() > 0) {
        workspacePanel_->refreshWorkspaceList(QString());
        return;
    }
    const bool maker = makerFilterBox_ != nullptr && makerFilterBox_->isChecked();
    const bool ipv6 = ipv6FilterBox_ != nullptr && ipv6FilterBox_->isChecked();
    updateCameraFilterHint(ui->devTree->filterCameras(filterText, maker, ipv6));
}

void OnvifClient::updateCameraFilterHint(int count)
{
    if (workspaceTabs_ != nullptr && workspaceTabs_->currentIndex() > 0)
        return;
    const bool searching = !ui->editDeviceFilter->text().trimmed().isEmpty();
    QString hint;
    // The order decides when several filters are on: with both boxes checked and no match, the
    // IPv6 hint wins over the maker and search hints. An empty list with no filter falls through
    // to the general hints.
    if (count == 0 && ipv6FilterBox_ != nullptr && ipv6FilterBox_->isChecked())
        hint = tr("No IPv6 cameras match the current filters. Click Discover or uncheck IPv6.");
    else if (count == 0 && makerFilterBox_ != nullptr && makerFilterBox_->isChecked())
        hint = searching ? tr("No Vextora devices match your search.")
                         : tr("No Vextora devices found. Uncheck Vextora to show all devices.");
    else if (count == 0 && searching)
        hint = tr("No cameras match your search. Clear the filter to show all devices.");
    else if (ui->devTree->isLocationGrouping())
        hint = tr("Expand a location to show its cameras. Edit locations from the camera or channel menu.");
    else
        hint = tr("Drag a camera or channel onto a live tile. For a multi-channel device, choose a channel after "
                  "dropping.");
    ui->labelDeviceHint->setText(hint);
}

bool OnvifClient::ensureDeviceSelected(const QString& name)
{
    DeviceTree* tree = ui->devTree;
    if (tree->currentDeviceIndex().isValid())
        return true;
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    // A single top-level row leaves nothing to choose, so it is selected for the user; with two or
    // more the prompt appears.
    if (model != nullptr && model->rowCount() == 1) {
        tree->setCurrentDeviceIndex(model->index(0, 0));
        // Asks the tree again instead of assuming it took the row; if it did not, the prompt still
        // follows.
        if (tree->currentDeviceIndex().isValid())
            return true;
    }
    PromptRequest request;
    request.icon = QMessageBox::Information;
    request.title = tr("Select a camera");
    request.text = tr("Select a camera before opening %1.").arg(name);
    Prompt::message(this, request);
    tree->setFocus(Qt::OtherFocusReason);
    return false;
}
