// The Close button of a dialog whose form has no button that ends it. The title
// bar keeps Escape from closing dialogs, so a visible button is the operator's way
// out of a modal one.
#pragma once

class QDialog;
class QPushButton;

// Adds "Close" at the bottom right of dialog's layout; it closes the dialog as the
// window's X does (reject()). Null when the dialog has no layout to take it.
QPushButton* addCloseButton(QDialog& dialog);
