// About: the product name and version, a short description and the product web
// site; the link opens through the prompt seam.
#pragma once

#include "ui/kit/dialog_title_bar.h"

#include <memory>

class Ui_About;

class About : public DialogTitleBar {
    Q_OBJECT

public:
    // The product web site the dialog links to.
    static const char* const kWebsite;

    About(QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~About() override;

    Ui_About* form() const { return ui.get(); }

private:
    std::unique_ptr<Ui_About> ui;
};
