// The About dialog.
#include "ui/main/about.h"

#include "ui/kit/prompt.h"
#include "ui_About.h"

#include <QPushButton>
#include <QUrl>

const char* const About::kWebsite = "https://www.example.com/vextora-client/";

About::About(QWidget* parent, Qt::WindowFlags flags)
    : DialogTitleBar(parent, flags), ui(std::make_unique<Ui_About>())
{
    ui->setupUi(this);
    ui->labVersion->setText(QStringLiteral("%1 %2").arg(QStringLiteral("Vextora Client"), QStringLiteral("V14.3.0")));
    const QString site = QString::fromLatin1(kWebsite);
    // Both placeholders take the same address, as target and as visible text. The two-argument arg
    // fills them in one pass, so a percent sign in the address is not taken for a placeholder.
    ui->labHomepage->setText(QStringLiteral("<html><head/><body><p><a href=\"%1\"><span style=\" text-decoration: "
                                            "underline; color:#aa55ff;\">%2</span></a></p></body></html>")
                                 .arg(site, site));
    // The link goes through the prompt seam, so tests never start a browser.
    connect(ui->labHomepage, &QLabel::linkActivated, this, [](const QString& link) { Prompt::openUrl(QUrl(link)); });
    connect(ui->btnOK, &QPushButton::clicked, this, &QWidget::close);
}

// Defined here, where Ui_About is complete; with only the header's forward declaration unique_ptr
// could not delete it.
About::~About() = default;
