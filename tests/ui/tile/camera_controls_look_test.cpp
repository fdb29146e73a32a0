// The camera-controls panel as an operator sees it with the console's style sheet:
// the close button and the tab not chosen read clearly against their background,
// and the preset buttons lie whole inside the panel's column.
#include "tests/ui/console_look.h"
#include "tests/ui/tile/camera_controls_fixture.h"

#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace vxtest;

namespace {

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

// The strongest contrast any pixel of the area has with the area's most common
// colour (its background): the ink of a text or glyph drawn on it.
double inkContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++)
            counts[image.pixel(x, y)]++;
    QRgb ground = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts) {
        if (n > most) {
            most = n;
            ground = rgb;
        }
    }
    double best = 1;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, contrast(QColor(rgb), QColor(ground)));
    return best;
}

} // namespace

TEST(CameraControlsLook, CloseButtonAndTabsReadAndPresetButtonsAreWhole)
{
    ConsoleLook look;
    ControlledTile c;
    ASSERT_TRUE(c.start());
    Ui::FloatWidget* f = c.open();
    ASSERT_NE(f, nullptr);
    QWidget* panel = c.tile->floatWidget()->cameraControlsPanel();
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();

    auto* close = panel->findChild<QToolButton*>(QStringLiteral("btnCloseCameraControls"));
    ASSERT_NE(close, nullptr);
    const QImage closeImage = close->grab().toImage();
    EXPECT_GE(inkContrast(closeImage, closeImage.rect().adjusted(2, 2, -3, -3)), 7.0) << "the close button's ×";
    // The button itself stands out from the panel around it.
    const QImage panelImage = panel->grab().toImage();
    const QColor around = panelImage.pixelColor(close->geometry().left() - 3, close->geometry().center().y());
    EXPECT_GE(contrast(closeImage.pixelColor(closeImage.rect().center() + QPoint(0, closeImage.height() / 3)),
                  around) +
            contrast(closeImage.pixelColor(1, closeImage.height() / 2), around),
        2.4) << "the close button's face or frame against the panel";

    if (f->tabWidget->isVisible() && f->tabWidget->count() > 1) {
        QTabBar* tabs = f->tabWidget->tabBar();
        const QImage tabImage = tabs->grab().toImage();
        for (int i = 0; i < tabs->count(); i++)
            EXPECT_GE(inkContrast(tabImage, tabs->tabRect(i).adjusted(3, 3, -4, -4)), 7.0)
                << "tab " << tabs->tabText(i).toStdString() << (i == tabs->currentIndex() ? " (chosen)" : "");
    } else {
        ADD_FAILURE() << "the simulator offers PTZ and focus: both tabs show";
    }

    auto* scroll = panel->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect column = scroll->viewport()->rect();
    for (QPushButton* b : {f->btnGotoHome, f->btnSetHome, f->btnSetPreset, f->btnGotoPreset, f->btnDeletePreset}) {
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        // The column scrolls up and down; across, a button must fit whole.
        const QRect shown(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
        EXPECT_GE(shown.left(), column.left()) << b->objectName().toStdString();
        EXPECT_LE(shown.right(), column.right()) << b->objectName().toStdString() << " runs past the column";
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        EXPECT_GE(b->height(), b->sizeHint().height()) << b->objectName().toStdString();
    }
}
