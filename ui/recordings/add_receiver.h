// AddReceiver: the small editor of one receiver's configuration (media address,
// connection mode, stream type, transport). It never talks to the device: the
// receiver manager sends what a confirmed run left in receiverConfig.
#pragma once

#include "onvif/model/onvif_access_types.h"
#include "ui/kit/dialog_title_bar.h"

#include <memory>

class QComboBox;
class Ui_AddReceiver;

class AddReceiver : public DialogTitleBar {
    Q_OBJECT

public:
    static constexpr int kMaxUriBytes = 255;

    // receiver null: a new receiver; else its values, in modify mode. Not kept.
    AddReceiver(const onvif_Receiver* receiver, QWidget* parent, Qt::WindowFlags flags);
    ~AddReceiver() override;

    // Shows entered values again (after the device refused them).
    void setEntered(const onvif_ReceiverConfiguration& config);

    // Filled completely by a confirmed run; read only after exec() accepted.
    onvif_ReceiverConfiguration receiverConfig {};

public slots:
    void slotConfirm();

private:
    void initDialog(const onvif_Receiver* receiver);
    void connSignalSlot();
    static void setComboBox(QComboBox* box, int value);

    std::unique_ptr<Ui_AddReceiver> ui;
};
