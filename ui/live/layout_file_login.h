// The logins of a layout file's zones, completed before the wall opens them. The
// file keeps no passwords: a zone that names a user takes the password of the
// listed device its address belongs to, or asks the operator with the camera
// login dialog, once per camera and user. A zone whose login was cancelled opens
// no stream.
#pragma once

#include "app/layout.h"

#include <QCoreApplication>
#include <QString>

class DeviceData;
class QWidget;

class LayoutFileLogin {
    Q_DECLARE_TR_FUNCTIONS(LayoutFileLogin)

public:
    // store may be null (no device list: every such zone asks).
    LayoutFileLogin(QWidget* parent, DeviceData* store) : m_parent(parent), m_store(store) {}

    // Fills in the passwords layout lacks; runs the login dialogs (through the
    // prompt seam) for zones no listed device answers for.
    void complete(Layout& layout);

private:
    QWidget* m_parent;
    DeviceData* m_store;
};
