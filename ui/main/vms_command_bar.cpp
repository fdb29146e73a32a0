// Top command bar and the mute-all button.
#include "ui/main/vms_command_bar.h"

#include "ui/wall/widget_manager.h"

#include "ui_OnvifClient.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPushButton>

#include <iterator>

namespace VmsCommandBar {

namespace {

// Rebuilds the form's navigation row in code and ties one button to the wall's live audio.
// configure is the entry point: it binds the mute button, empties the existing layout, adds the
// widgets in display order and ends with applyTabOrder. The two menu buttons are not stored
// anywhere; applyTabOrder finds them again by object name, so the names used in both places must
// match.
QPushButton* menuButton(QWidget* bar, const char* name, QMenu* menu)
{
    // The title is copied once, so a later change of the menu's title does not reach the button.
    auto* button = new QPushButton(menu->title(), bar);
    button->setObjectName(QLatin1String(name));
    button->setProperty("nav", true);
    button->setProperty("commandMenu", true);
    // setMenu does not take ownership: the menu must be kept alive by its own parent.
    button->setMenu(menu);
    return button;
}

} // namespace

void configure(Ui_OnvifClient& form, QMenu* systemMenu, QMenu* helpMenu)
{
    bindLiveAudioMute(form.btnMuteAll, form.widgetManager);

    QHBoxLayout* layout = form.topNavigationLayout;
    while (QLayoutItem* item = layout->takeAt(0))
        delete item; // widgets stay with their parent; the spacer goes

    QWidget* bar = form.topNavigation;
    bar->setAccessibleName(QCoreApplication::translate("OnvifClient", "VMS command bar"));
    bar->setMinimumHeight(0);
    // Lifts any height limit set by the form, so the Fixed vertical policy below can hold the bar
    // at its layout's size hint.
    bar->setMaximumHeight(QWIDGETSIZE_MAX);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(4);

    form.labelProductName->setText(QStringLiteral("Vextora"));
    form.labelWorkspaceTitle->hide();

    QPushButton* system = menuButton(bar, "btnCommandSystem", systemMenu);
    QPushButton* help = menuButton(bar, "btnCommandHelp", helpMenu);

    layout->addWidget(form.labelProductName);
    layout->addWidget(form.headerSeparator);
    layout->addWidget(system);
    layout->addWidget(form.btnNavLive);
    layout->addWidget(form.btnNavPlayback);
    layout->addWidget(form.btnNavEvents);
    layout->addStretch();
    layout->addWidget(form.btnNavRemoteAccess);
    layout->addWidget(form.btnNavSettings);
    layout->addWidget(help);

    applyTabOrder(form);
}

void applyTabOrder(Ui_OnvifClient& form)
{
    auto* system = form.topNavigation->findChild<QPushButton*>(QStringLiteral("btnCommandSystem"));
    auto* help = form.topNavigation->findChild<QPushButton*>(QStringLiteral("btnCommandHelp"));
    // Without both menu buttons, as before configure has run, the existing focus order is left
    // alone.
    if (system == nullptr || help == nullptr)
        return;
    QWidget* const order[] = {system, form.btnNavLive, form.btnNavPlayback, form.btnNavEvents,
        form.btnNavRemoteAccess, form.btnNavSettings, help, form.editDeviceFilter};
    // Links neighbours pair by pair: eight widgets give seven calls, each relying on the link made
    // before it.
    for (size_t i = 1; i < std::size(order); i++)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void bindLiveAudioMute(QPushButton* button, WidgetManager* wall)
{
    const QIcon unmuted(QStringLiteral(":/res/Resources/volume.png"));
    const QIcon muted(QStringLiteral(":/res/Resources/mute.png"));
    auto apply = [button, wall, unmuted, muted](bool on) {
        wall->setLiveAudioMuted(on);
        button->setIcon(on ? muted : unmuted);
        const QString text = on ? QCoreApplication::translate("OnvifClient", "Restore previous live audio")
                                : QCoreApplication::translate("OnvifClient", "Mute all live streams");
        button->setToolTip(text);
        button->setAccessibleName(text);
    };
    button->setCheckable(true);
    // The wall is the context object, so the connection ends with it and apply never runs on a
    // deleted wall.
    QObject::connect(button, &QPushButton::toggled, wall, apply);
    // toggled fires on changes alone, so the starting state is pushed to the wall and the icon by
    // hand.
    apply(button->isChecked());
}

} // namespace VmsCommandBar
