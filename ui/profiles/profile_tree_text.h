// A profile tree as text, two spaces per level: "mainStream", "  token: Profile_1",
// "  Video Encoder Configuration:" (a row with rows under it; an empty group reads
// as a row with an empty value). What the tool prints and the tests compare.
#pragma once

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

QStringList profileTreeLines(const QTreeWidget& tree);
// The rows under item (not item itself), indented from depth.
QStringList profileTreeLines(const QTreeWidgetItem& item, int depth);
