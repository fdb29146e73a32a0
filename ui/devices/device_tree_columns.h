// The columns the device panel shows: the name (stretched) and the state (as wide
// as its widest text); the others stay hidden.
#pragma once

class QTreeView;

// Applied when the tree gets its model and again after every switch between the
// flat list and the location folders.
void configureDeviceTreeColumns(QTreeView& tree);
