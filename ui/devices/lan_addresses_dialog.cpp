// The network addresses dialog, built in code: a form, a note and OK / Cancel.
#include "ui/devices/lan_addresses_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An address counts as discovered once its host text is non-empty. The labels and the family
// choice both go by this test, so they agree.
bool known(const onvif_XAddr& address)
{
    return address.host[0] != '\0';
}

} // namespace

LanAddressesDialog::LanAddressesDialog(const DeviceData::LanAddresses& addresses, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Network addresses"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto* form = new QFormLayout;
    form->setVerticalSpacing(10);
    form->setHorizontalSpacing(16);
    layout->addLayout(form);

    // Plain text keeps Qt from reading an address as markup, and mouse selection lets the user
    // copy it.
    auto addressLabel = [this](const onvif_XAddr& address) {
        auto* label = new QLabel(known(address) ? DeviceData::displayLanAddress(address) : tr("Not discovered"), this);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    form->addRow(tr("IPv4 address"), addressLabel(addresses.ipv4));
    form->addRow(tr("IPv6 address"), addressLabel(addresses.ipv6));

    family_ = new QComboBox(this);
    family_->setObjectName(QStringLiteral("lanLiveAddressFamily"));
    family_->addItem(tr("Automatic"), 0);
    // Each entry carries its family number as item data, which liveFamily() returns. A family
    // without a known address gets no entry and so can't be chosen.
    if (known(addresses.ipv4))
        family_->addItem(tr("IPv4"), 4);
    if (known(addresses.ipv6))
        family_->addItem(tr("IPv6"), 6);
    // findData() gives -1 when the remembered family has no entry, for example 6 while no IPv6
    // address is known; max() turns that into index 0, Automatic. With both addresses known, 6 is
    // found at index 2.
    family_->setCurrentIndex(std::max(0, family_->findData(addresses.liveFamily)));
    form->addRow(tr("Use for live video"), family_);

    auto* note = new QLabel(
        tr("Applies to the next live connection in this session. Open video and recordings are not interrupted."), this);
    note->setWordWrap(true);
    note->setProperty("subtle", true);
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int LanAddressesDialog::liveFamily() const
{
    // Reads the current selection whichever button closed the dialog, so a caller must check for
    // acceptance before using it.
    return family_->currentData().toInt();
}
