// The window's device-list slots: each forwards to the device list, which owns
// the list, the tree, the edits, the device read and discovery intake.
#include "ui/main/onvifclient.h"

#include "ui/devices/device_list_controller.h"

#include "ui/main/status_bar.h"
#include "ui_OnvifClient.h"

#include <QTabBar>

// Gives out the form's camera tree and tile wall, and passes device commands, discovery news and
// read results to deviceList_ without judging them. The one thing kept on the window's side is the
// workspace tab bar. makeControllers sets deviceList_, so it must have run before one of the
// forwarding slots is called.
DeviceTree* OnvifClient::deviceTree() const
{
    return ui->devTree;
}

WidgetManager* OnvifClient::widgetManager() const
{
    return ui->widgetManager;
}

void OnvifClient::setCameraFilterControls(QCheckBox* makerBox, QCheckBox* ipv6Box, QTabBar* workspaceTabs)
{
    // The window keeps the tab bar as well, because the status bar's refilter hook and the
    // workspace panel's handedTabs hook read it from here.
    workspaceTabs_ = workspaceTabs;
    deviceList_->setCameraFilterControls(makerBox, ipv6Box, workspaceTabs);
}

void OnvifClient::slotRefresh()
{
    deviceList_->refresh();
}

void OnvifClient::slotAddDevice()
{
    deviceList_->addDevice();
}

void OnvifClient::slotModDevice()
{
    deviceList_->modifyDevice();
}

void OnvifClient::slotDelDevice()
{
    deviceList_->removeDevice();
}

void OnvifClient::slotClearDevices()
{
    deviceList_->clearDevices();
}

void OnvifClient::slotExportDevList()
{
    deviceList_->exportDeviceList();
}

void OnvifClient::slotImportDevList()
{
    deviceList_->importDeviceList();
}

void OnvifClient::slotSetLoginInfo()
{
    deviceList_->setLoginInfo();
}

void OnvifClient::slotDeviceProbed()
{
    deviceList_->mergeProbedDevices();
}

void OnvifClient::slotDeviceBye(QString EndpointReference)
{
    deviceList_->markDeviceGone(EndpointReference);
}

void OnvifClient::slotDeviceFilterChanged(QString filterText)
{
    deviceList_->applyDeviceFilter(filterText);
}

// Both pointers arrive untyped and are passed on without being read.
void OnvifClient::slotUpdateCurrentProfile(void* device, void* profile)
{
    deviceList_->updateCurrentProfile(device, profile);
}

void OnvifClient::slotGetDevInfoFinished(void* device, bool ok)
{
    deviceList_->getDevInfoFinished(device, ok);
}
