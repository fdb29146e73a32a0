// Roles of the device model's compact rows beside the display text: the name and
// the location the text is made of, so that a view short of room cuts the
// location and keeps the name.
#pragma once

#include <Qt>

namespace DeviceRowRole {
constexpr int Name = Qt::UserRole + 60;
constexpr int Location = Qt::UserRole + 61;
} // namespace DeviceRowRole
