// The console's message boxes offscreen under the real style sheet: the painted
// icon of each kind at ratios 1 and 2, the frame that sets a box apart from a
// dialog of the same colour, and the combo box's drop-down arrow.
#include "ui/kit/message_box_glyph.h"

#include "tests/app/app_test_env.h"
#include "tests/ui/console_look.h"
#include "ui/kit/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// How many pixels of the image are the colour (alpha ignored, opaque ones only).
int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() == 255 && c.rgb() == colour.rgb() ? 1 : 0;
        }
    return count;
}

const QMessageBox::Icon kKinds[] = {
    QMessageBox::Information, QMessageBox::Question, QMessageBox::Warning, QMessageBox::Critical};

} // namespace

TEST(MessageBoxGlyph, PaintsEachKindInItsColourAtEveryRatio)
{
    AppTestEnv env;
    for (const QMessageBox::Icon kind : kKinds) {
        const QColor fill = messageBoxGlyphColour(kind);
        ASSERT_TRUE(fill.isValid()) << kind;
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap pixmap = messageBoxGlyph(kind, 32, ratio);
            ASSERT_EQ(pixmap.size(), QSize(32 * ratio, 32 * ratio)) << kind;
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            const QImage image = pixmap.toImage();
            // The badge fills a good part of the square; the corners stay clear.
            EXPECT_GT(pixelsOf(image, fill), image.width() * image.height() / 4) << kind << " @" << ratio;
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << kind;
            EXPECT_EQ(image.pixelColor(image.width() - 1, 0).alpha(), 0) << kind;
        }
    }
    EXPECT_TRUE(messageBoxGlyph(QMessageBox::NoIcon, 32, 1).isNull());
    EXPECT_FALSE(messageBoxGlyphColour(QMessageBox::NoIcon).isValid());
    EXPECT_TRUE(messageBoxGlyph(QMessageBox::Warning, 0, 1).isNull());
    EXPECT_EQ(messageBoxGlyph(QMessageBox::Warning, 32, 0).size(), QSize(32, 32)) << "a bad ratio counts as 1";
}

TEST(MessageBoxGlyph, TheSeamsBoxShowsTheGlyphInAFrame)
{
    AppTestEnv env;
    ConsoleLook look;
    for (const QMessageBox::Icon kind : kKinds) {
        PromptRequest request;
        request.icon = kind;
        request.title = QStringLiteral("Tips");
        request.text = QStringLiteral("Please enter the IP address.");
        const auto box = Prompt::messageBox(nullptr, request);
        box->show();
        QApplication::processEvents();
        QLabel* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        ASSERT_NE(icon, nullptr);
        const QImage glyph = icon->pixmap().toImage();
        EXPECT_GT(pixelsOf(glyph, messageBoxGlyphColour(kind)), glyph.width() * glyph.height() / 4) << kind;

        const QImage grab = box->grab().toImage();
        const QColor frame(0x4A, 0x5A, 0x70);
        const int w = grab.width();
        const int h = grab.height();
        EXPECT_EQ(grab.pixelColor(0, h / 2).rgb(), frame.rgb()) << kind;
        EXPECT_EQ(grab.pixelColor(w - 1, h / 2).rgb(), frame.rgb()) << kind;
        EXPECT_EQ(grab.pixelColor(w / 2, 0).rgb(), frame.rgb()) << kind;
        EXPECT_EQ(grab.pixelColor(w / 2, h - 1).rgb(), frame.rgb()) << kind;
        for (QPushButton* button : box->findChildren<QPushButton*>())
            EXPECT_TRUE(button->icon().isNull()) << kind << " " << button->text().toStdString();
        box->hide();
    }
}

TEST(ConsoleStyleSheet, ComboBoxDrawsItsDropDownArrow)
{
    AppTestEnv env;
    ConsoleLook look;
    QComboBox combo;
    combo.addItems({QStringLiteral("Main stream"), QStringLiteral("Sub stream")});
    combo.resize(180, 32);
    combo.show();
    QApplication::processEvents();
    const QImage grab = combo.grab().toImage();
    // The arrow's light grey shows in the drop-down's 20 pixels at the right edge.
    int light = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = grab.width() - 22; x < grab.width() - 2; ++x)
            light += grab.pixelColor(x, y).lightness() > 150 ? 1 : 0;
    EXPECT_GE(light, 6) << "no arrow in the drop-down";
}
