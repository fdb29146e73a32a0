// What the window needs of the custom layout dialog (rows and columns 1..64, merged
// zones): run modally, then the layout it built.
#pragma once

#include "app/layout.h"
#include "ui/kit/dialog_title_bar.h"

class CustomLayoutDialog : public DialogTitleBar {
    Q_OBJECT

public:
    using DialogTitleBar::DialogTitleBar;
    virtual Layout getLayout() const = 0;
};
