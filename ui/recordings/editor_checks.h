// Checks the recorder editors share before a write: a text that does not fit its
// device field is refused, never cut.
#pragma once

#include <QString>

class QWidget;

// Whether text fits a device field that holds max_bytes bytes of UTF-8.
inline bool fitsField(const QString& text, int max_bytes)
{
    return text.toUtf8().size() <= max_bytes;
}

// Shows the "too long" tip for the control named label and gives it the focus.
void refuseTooLong(QWidget* dialog, QWidget* control, const QString& label, int max_bytes);
// Shows a "Tips" box with text (plain) over dialog.
void showTip(QWidget* dialog, const QString& text);
