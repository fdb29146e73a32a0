// The console's file dialogs read in the console's dark theme, as the prompt seam
// builds them: Qt's own dialog on every desktop, its places sidebar dark with light
// names (not white with pale grey text), and every list it shows, the file-name
// completer's pop-up among them, light text on a dark base.
#include "tests/ui/console_look.h"

#include "ui/kit/prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QListView>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// WCAG 2 contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::unique_ptr<QFileDialog> exportClipDialog()
{
    FileRequest request;
    request.kind = FileRequest::Save;
    request.caption = QStringLiteral("Export local clip");
    request.directory = QDir::tempPath();
    request.filter = QStringLiteral("Matroska video (*.mkv)");
    return Prompt::fileDialog(nullptr, request, false);
}

TEST(FileDialogLook, SidebarReadsInTheConsoleTheme)
{
    vxtest::ConsoleLook look;
    const std::unique_ptr<QFileDialog> dialog = exportClipDialog();
    dialog->show();
    QApplication::processEvents();
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_GT(sidebar->model()->rowCount(), 0);
    const QImage picture = sidebar->viewport()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Below the last place the viewport shows its background only.
    const QColor background = picture.pixelColor(picture.width() / 2, picture.height() - 4);
    EXPECT_LT(background.lightness(), 80) << background.name().toStdString();
    int lightest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            lightest = std::max(lightest, picture.pixelColor(x, y).lightness());
    // The place names stand out from it.
    EXPECT_GT(lightest - background.lightness(), 100) << background.name().toStdString();
}

// The colours the dialog's parts get: text against its base at least 4.5:1 (places
// that are gone, drawn disabled, 3:1) on a dark base, on the desktop's own palette
// or not.
TEST(FileDialogLook, EveryListOfTheDialogHasReadableColours)
{
    vxtest::ConsoleLook look;
    const std::unique_ptr<QFileDialog> dialog = exportClipDialog();
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->show();
    QApplication::processEvents();
    auto* completer = dialog->findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    QList<QWidget*> lists = {dialog->findChild<QListView*>(QStringLiteral("sidebar")),
        dialog->findChild<QListView*>(QStringLiteral("listView")), completer->popup()};
    ASSERT_FALSE(lists.contains(nullptr));
    for (QWidget* list : lists) {
        list->ensurePolished();
        const QPalette& p = list->palette();
        const std::string name = list->objectName().isEmpty() ? "completer pop-up" : list->objectName().toStdString();
        EXPECT_LT(p.color(QPalette::Base).lightness(), 80) << name;
        EXPECT_GE(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5)
            << name << " " << p.color(QPalette::Text).name().toStdString() << " on "
            << p.color(QPalette::Base).name().toStdString();
        EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Base)), 3.0) << name;
        EXPECT_GE(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5) << name;
    }
    const QPalette& own = dialog->palette();
    EXPECT_GE(contrast(own.color(QPalette::WindowText), own.color(QPalette::Window)), 4.5);
}

} // namespace
