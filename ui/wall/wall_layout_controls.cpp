// Wall layouts: the preset and custom layout buttons, the wall alone on the whole
// screen, the layout kept across restarts and the layout file.
#include "ui/wall/wall_layout_controls.h"

#include "app/device_persistence.h"
#include "app/layout_file.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QPushButton>

#include <utility>

namespace {

// The zones of the wall with, in each, what its tile plays now; zones without a
// tile keep empty texts and port 0.
Layout wallLayout(WidgetManager* wall)
{
    Layout layout;
    wall->getLayout(layout.rows, layout.cols, layout.zones);
    // Zone i belongs to tile i because getLayout lists the zones in the same order that getWidget
    // counts them.
    for (int i = 0; i < layout.zones.size(); ++i) {
        LayoutZone& zone = layout.zones[i];
        VideoWidget* tile = wall->getWidget(i);
        zone.url = tile != nullptr ? tile->source().address : QString();
        zone.acct = tile != nullptr ? tile->source().account : QString();
        zone.pass = tile != nullptr ? tile->source().password : QString();
        zone.ip = tile != nullptr ? tile->source().host : QString();
        zone.port = tile != nullptr ? tile->source().port : 0;
    }
    return layout;
}

} // namespace

WallLayoutControls::WallLayoutControls(const Form& form, Hooks hooks, QObject* parent)
    : QObject(parent)
    , form_(form)
    , hooks_(std::move(hooks))
{
    // setLayout emits this at the end of each layout it applies, so the checked button also
    // follows changes made elsewhere, such as a tour step.
    connect(form_.wall, &WidgetManager::layoutChanged, this, &WallLayoutControls::syncLayoutButtonState);
}

QPushButton* WallLayoutControls::buildLayoutButtons()
{
    auto* button64 = new QPushButton(tr("64"), form_.mainWidget);
    button64->setObjectName(QStringLiteral("btnLayout64"));
    button64->setProperty("layoutButton", true);
    button64->setCheckable(true);
    button64->setToolTip(tr("Sixty-four camera layout"));
    QAbstractButton* button32 = form_.presetButtons.value(5);
    // Index 5 is the 32-tile button in the order 1, 4, 6, 9, 16, 32, so the new button lands right
    // behind it.
    form_.layoutBar->insertWidget(form_.layoutBar->indexOf(button32) + 1, button64);
    // A button group is exclusive by default, so checking one button unchecks the others. The ids
    // are the tile counts currentPresetLayout returns; Custom takes 0, its answer when no preset
    // matches.
    layoutGroup_ = new QButtonGroup(this);
    const int presetIds[] = {1, 4, 6, 9, 16, 32};
    for (int i = 0; i < form_.presetButtons.size() && i < 6; ++i)
        layoutGroup_->addButton(form_.presetButtons[i], presetIds[i]);
    layoutGroup_->addButton(button64, 64);
    layoutGroup_->addButton(form_.customButton, 0);
    connect(button64, &QPushButton::clicked, this, &WallLayoutControls::layout64Clicked);
    return button64;
}

void WallLayoutControls::applyPresetLayout(int tiles)
{
    form_.wall->setLayoutMode(tiles);
    // A count without a preset changes nothing and emits nothing, so a button checked by the click
    // would stay checked without this call.
    syncLayoutButtonState();
}

void WallLayoutControls::applyCustomLayout(Layout layout)
{
    form_.wall->setLayout(layout.rows, layout.cols, layout.zones, false);
}

void WallLayoutControls::syncLayoutButtonState()
{
    // The group exists only once buildLayoutButtons has run, while layoutChanged may arrive
    // earlier.
    if (layoutGroup_ == nullptr)
        return;
    // The 8-tile and 25-tile grids also report 0 and so check Custom. setChecked does not emit
    // clicked, so click handlers do not run.
    if (QAbstractButton* button = layoutGroup_->button(form_.wall->currentPresetLayout()))
        button->setChecked(true);
}

void WallLayoutControls::enterFullScreen()
{
    if (wallFullScreen_)
        return;
    QWidget* container = form_.wallContainer;
    form_.mainLayout->removeWidget(container);
    container->setParent(nullptr);
    container->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    container->showMaximized();
    wallFullScreen_ = true;
    form_.window->hide();
    // The container is now a window of its own; the grab still brings key presses to the hidden
    // main window until leaveFullScreen releases it.
    form_.window->grabKeyboard();
}

void WallLayoutControls::leaveFullScreen()
{
    if (!wallFullScreen_)
        return;
    wallFullScreen_ = false;
    form_.window->show();
    QWidget* container = form_.wallContainer;
    container->setParent(form_.mainWidget, Qt::Widget);
    // setParent hides the widget, so it has to be shown again; showNormal also drops the maximized
    // state.
    container->showNormal();
    // The wall, then the layout-controls strip below it.
    form_.mainLayout->removeItem(form_.layoutBar);
    // addWidget appends at the end, so the bar must be out of the layout first or the wall would
    // land below it.
    form_.mainLayout->addWidget(container, 1);
    form_.mainLayout->addLayout(form_.layoutBar);
    form_.window->releaseKeyboard();
}

void WallLayoutControls::saveWallLayout()
{
    Layout layout = wallLayout(form_.wall);
    clearLegacyStreamAssignments(layout);
    saveLayout(layout);
}

void WallLayoutControls::loadWallLayout()
{
    Layout layout;
    getLayout(layout);
    // With no zones or too many, the wall keeps the grid it has.
    if (layout.zones.isEmpty() || layout.zones.size() > LayoutFile::kMaxZones)
        return;
    clearLegacyStreamAssignments(layout);
    form_.wall->setLayout(layout.rows, layout.cols, layout.zones, false);
}

void WallLayoutControls::saveLayoutToFile(const QString& path)
{
    if (!LayoutFile::writeFile(path, wallLayout(form_.wall)))
        emit saveLayoutResult(0, tr("Save layout file failed!"));
}

void WallLayoutControls::loadLayoutFromFile(const QString& path)
{
    LayoutFile::ReadResult read = LayoutFile::readFile(path);
    // A file without zones ends the load silently; the other failures are reported with result 0.
    if (read.status == LayoutFile::ReadStatus::NoZones)
        return;
    if (read.status != LayoutFile::ReadStatus::Ok) {
        emit loadLayoutResult(0, LayoutFile::statusText(read.status));
        return;
    }
    Layout& layout = read.layout;
    // 33 zones or more bring the closing message, 32 do not.
    const bool dense = layout.zones.size() > 32;
    clearLegacyStreamAssignments(layout);
    // The file keeps no passwords: the device list or the operator gives them.
    if (hooks_.completeLogins)
        hooks_.completeLogins(layout);
    // The logins must be complete by now, because setLayout copies each zone's account and
    // password when it places the tile.
    form_.wall->setLayout(layout.rows, layout.cols, layout.zones, false);
    syncLayoutButtonState();
    if (dense)
        emit loadLayoutResult(1, tr("Layout restored. Open a saved view or use Play all to start the camera streams."));
}
