// The custom layout dialog's interface has no code of its own; this unit carries its
// meta-object.
#include "ui/wall/custom_layout_dialog.h"
