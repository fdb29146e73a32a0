// Dialog widths that keep the title whole: window managers draw the title with the
// application's display name after it and elide what does not fit, so a narrow
// dialog with a short title showed "Save vie… v14.3.0".
#pragma once

class QWidget;

// The width a window needs for its whole title as the platform writes it (with the
// display name) beside the frame's buttons, at most its screen's width.
int titleFitWidth(const QWidget& window);

// Widens a top-level window narrower than titleFitWidth(); a window not shown yet
// opens at that width.
void widenToTitle(QWidget& window);

// Widens window whenever it is shown or its title changes while shown (once per
// window however often it is called). Prompt::exec() does it for every dialog.
void keepTitleWhole(QWidget& window);
