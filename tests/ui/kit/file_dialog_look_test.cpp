// The console's file dialogs (Qt's own, as the prompt seam builds them) read in
// the console's dark theme: the sidebar of places is dark with light names, not
// white with pale grey text.
#include "tests/ui/console_look.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QListView>

#include <gtest/gtest.h>

namespace {

TEST(FileDialogLook, SidebarReadsInTheConsoleTheme)
{
    vxtest::ConsoleLook look;
    QFileDialog dialog(nullptr, QStringLiteral("Export local clip"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(960, 600);
    dialog.show();
    QApplication::processEvents();
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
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

} // namespace
