// The application dialogs the main window opens from its menus, made through one
// replaceable factory: tests hand in their own dialogs (so nothing blocks in
// exec()). The remote devices window is not built yet and has no maker, so the
// window says so instead of pretending to open it.
#pragma once

#include "app/layout.h"
#include "ui/kit/dialog_title_bar.h"
#include "ui/wall/custom_layout_dialog.h"

#include <functional>
#include <memory>

struct SysConfig;
class QDialog;

// What the window needs of the application settings dialog: it edits a copy of
// the window's SysConfig, exports and imports the tile layout through the window,
// and leaves the edited record to be taken back after it was accepted.
class SystemSettingDialog : public DialogTitleBar {
    Q_OBJECT

public:
    using DialogTitleBar::DialogTitleBar;
    // The dialog's own copy of the record, as edited.
    virtual const SysConfig& editedConfig() const = 0;

signals:
    void saveLayout(QString path);
    void loadLayout(QString path);

public slots:
    virtual void slotSaveLayoutResult(int result, QString message) = 0;
    virtual void slotLoadLayoutResult(int result, QString message) = 0;
};

namespace AppDialogs {

// Each maker of a built dialog returns one, never null.
struct Makers {
    // The settings dialog over config (the dialog copies it); run modally.
    std::function<std::unique_ptr<SystemSettingDialog>(const SysConfig& config, QWidget* parent,
        Qt::WindowFlags flags)>
        systemSetting;
    // The About dialog; run modally.
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> about;
    // The remote devices window in the given mode, parented to parent; shown
    // without blocking and deleted when closed. A maker that returns null makes
    // the window say the feature is not available.
    std::function<QDialog*(QWidget* parent, int mode)> p2pConnect;
    // The custom layout dialog; run modally.
    std::function<std::unique_ptr<CustomLayoutDialog>(QWidget* parent, Qt::WindowFlags flags)> customLayout;
};

// The makers in use.
const Makers& makers();
// Replaces the makers (tests); the makers left empty are the built-in ones, so
// default-constructed Makers restore them all.
void setMakers(Makers replacement);

} // namespace AppDialogs
