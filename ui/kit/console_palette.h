// The console's dark colours as a palette, for windows Qt builds for the console
// (its own file dialog and the pop-ups it opens without a parent): whatever the
// style sheet does not paint itself is painted from the palette, so light text
// never lands on the desktop's white.
#pragma once

#include <QPalette>

class QWidget;

// The colours of the style sheet's surfaces and texts (resources/VextoraClient.css).
QPalette consolePalette();

// Gives widget, and every pop-up of its completers, the console's palette.
void useConsolePalette(QWidget& widget);
