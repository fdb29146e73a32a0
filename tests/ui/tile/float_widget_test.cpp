// The tile toolbar on its own, offscreen: width fitting measured against the bar's
// own row, the height limit, remote streams, the time labels, the stream button,
// the restricted volume controls and mouse presses on the bar.
#include "ui/tile/float_widget.h"

#include "ui/tile/toolbar_glyph.h"
#include "ui_FloatWidget.h"

#include "tests/app/app_test_env.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Exercises the toolbar without a camera: a Bar sets a FloatWidget on a plain surface, and the
// tests call its setters or click its controls and then read texts, hidden flags, geometry and
// signals. Bar also repeats the width and height sums that fitToVideo uses, so the fitting tests
// can work out the exact pixel at which a control must go. Each test creates AppTestEnv before its
// Bar, so the environment is there before the first widget and outlasts it.
struct Bar {
    QWidget surface;
    FloatWidget* bar;
    Bar() : bar(new FloatWidget("127.0.0.1", 80, &surface, "urn:uuid:bar", "Profile_1", "VS_1"))
    {
        surface.resize(1600, 400);
    }
    Ui::FloatWidget* form() const { return bar->form(); }
    // The bar's own measure of the row as it stands, as fitToVideo takes it.
    int rowWidth() const
    {
        // The layout keeps its computed size; without dropping it, controls hidden just before
        // could still be counted.
        form()->horizontalLayout_9->invalidate();
        // The added pixels have to agree with fitToVideo's own allowance, because the tests below
        // look for a difference of a single pixel.
        return form()->horizontalLayout_9->minimumSize().width() + 8;
    }
    int barHeight() const { return form()->horizontalLayout_9->minimumSize().height() + 6; }
    // Each drop step, least important first.
    std::vector<std::vector<QWidget*>> dropSteps() const
    {
        // The order must mirror the one in which fitToVideo gives controls up. The two time labels
        // and the progress slider form one step and go together.
        return {{form()->labElapse, form()->sliderProgress, form()->labDuration}, {form()->sliderVolume},
            {bar->streamDetailsButton()}, {bar->cameraControlsButton()}, {bar->motionAlertsButton()},
            {bar->localPlaybackButton()}};
    }
    bool fitAll(int width, int height = 200)
    {
        // A local stream with every optional control asked for, so that width alone decides what
        // is hidden.
        return bar->fitToVideo(QSize(width, height), false, true, true, true, true, true);
    }
};

} // namespace

// First measures the width needed after 0 to 6 drop steps, then offers each of those widths and
// one pixel less, and checks which controls are left.
TEST(FloatWidget, FitsByDroppingControlsInOrder)
{
    AppTestEnv env;
    Bar b;
    const auto steps = b.dropSteps();
    ASSERT_TRUE(b.fitAll(4000));
    // The width needed after k drop steps, measured on the bar with those controls hidden.
    std::vector<int> needed;
    for (size_t k = 0; k <= steps.size(); ++k) {
        // Shows everything again before each measurement, so the controls hidden for the previous
        // k do not linger.
        ASSERT_TRUE(b.fitAll(4000));
        for (size_t i = 0; i < k; ++i)
            for (QWidget* w : steps[i])
                w->hide();
        // From the first step on, the progress display is also switched off through the bar's own
        // method, so that the measured row matches the bar's state after that drop.
        if (k >= 1)
            b.bar->showProgress(false);
        needed.push_back(b.rowWidth());
    }
    // Each step must free at least one pixel. Only then does a width of needed[k] - 1 still hold
    // the row after step k + 1, so that exactly one more step is dropped.
    for (size_t k = 1; k < needed.size(); ++k)
        ASSERT_LT(needed[k], needed[k - 1]) << "step " << k << " frees no width";

    for (size_t k = 0; k < steps.size(); ++k) {
        for (const int width : {needed[k], needed[k] - 1}) {
            // With k = 2 the exact width hides the time controls and the volume slider; one pixel
            // less also hides the stream details button.
            const size_t dropped = width == needed[k] ? k : k + 1;
            ASSERT_TRUE(b.fitAll(width)) << "width " << width;
            for (size_t i = 0; i < steps.size(); ++i)
                for (QWidget* w : steps[i])
                    EXPECT_EQ(w->isHidden(), i < dropped) << w->objectName().toStdString() << " at " << width;
            // The bar spans the full width at the bottom edge: with a height of 30 on a surface of
            // 200 it starts at y = 170.
            EXPECT_EQ(b.bar->geometry(), QRect(0, 200 - b.barHeight(), width, b.barHeight()));
        }
    }
    EXPECT_TRUE(b.fitAll(needed.back()));
    // After the last step there is nothing left to give up, so one pixel less is reported as not
    // fitting.
    EXPECT_FALSE(b.fitAll(needed.back() - 1));
    // A wide surface shows everything again: visibility comes from the flags each time.
    ASSERT_TRUE(b.fitAll(4000));
    for (const auto& step : steps)
        for (QWidget* w : step)
            EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
}

TEST(FloatWidget, TooLowSurfaceDoesNotFit)
{
    AppTestEnv env;
    Bar b;
    ASSERT_TRUE(b.fitAll(4000));
    const int h = b.barHeight();
    EXPECT_EQ(h, 30); // 24-pixel controls and the 3-pixel margins
    // The bar may cover at most half of the surface: with a height of 30, a surface of 59 is
    // refused and one of 60 accepted, with the bar at y = 30.
    EXPECT_FALSE(b.fitAll(4000, 2 * h - 1));
    EXPECT_TRUE(b.fitAll(4000, 2 * h));
    EXPECT_EQ(b.bar->geometry(), QRect(0, h, 4000, h));
}

TEST(FloatWidget, RemoteStreamHidesLocalControls)
{
    AppTestEnv env;
    struct Case {
        // The flags stand in the order in which fitToVideo takes them, followed by the visibility
        // expected for each group of controls.
        bool remote, cameraControls, hasDuration, streamDetails, localPlayback, motionAlerts;
        bool wantCamera, wantDetails, wantLocal, wantMotion, wantAudio, wantProgress;
    };
    // A remote stream hides all the local groups even when their flags are set, while the camera
    // controls still follow their own flag. The fourth row shows that the audio controls need no
    // flag: they are there for any local stream.
    const std::vector<Case> cases = {
        {true, true, true, true, true, true, true, false, false, false, false, false},
        {true, false, true, true, true, true, false, false, false, false, false, false},
        {false, true, true, true, true, true, true, true, true, true, true, true},
        {false, false, false, false, true, false, false, false, true, false, true, false},
        {false, true, true, true, false, true, true, true, false, true, true, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Bar b;
        // The surface is wide enough for the whole row, so a hidden control is the work of the
        // flags and not of the width.
        ASSERT_TRUE(b.bar->fitToVideo(QSize(4000, 200), c.remote, c.cameraControls, c.hasDuration, c.streamDetails,
            c.localPlayback, c.motionAlerts)) << "case " << i;
        EXPECT_EQ(!b.bar->cameraControlsButton()->isHidden(), c.wantCamera) << "case " << i;
        EXPECT_EQ(!b.bar->streamDetailsButton()->isHidden(), c.wantDetails) << "case " << i;
        EXPECT_EQ(!b.bar->localPlaybackButton()->isHidden(), c.wantLocal) << "case " << i;
        EXPECT_EQ(!b.bar->motionAlertsButton()->isHidden(), c.wantMotion) << "case " << i;
        // The casts give the list one element type, which the loop needs because the controls are
        // of different classes.
        for (QWidget* w : {static_cast<QWidget*>(b.form()->btnVolume), static_cast<QWidget*>(b.form()->btnMic),
                 static_cast<QWidget*>(b.form()->sliderVolume)})
            EXPECT_EQ(!w->isHidden(), c.wantAudio) << "case " << i << " " << w->objectName().toStdString();
        for (QWidget* w : {static_cast<QWidget*>(b.form()->labElapse), static_cast<QWidget*>(b.form()->sliderProgress),
                 static_cast<QWidget*>(b.form()->labDuration)})
            EXPECT_EQ(!w->isHidden(), c.wantProgress) << "case " << i << " " << w->objectName().toStdString();
    }
}

TEST(FloatWidget, TimeLabels)
{
    AppTestEnv env;
    Bar b;
    // Milliseconds are cut down to whole seconds, so 59999 reads 00:59. The hours appear from
    // 3600000 on and may grow past two digits, and negative times read as zero.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "00:00"},
        {999, "00:00"},
        {7000, "00:07"},
        {59999, "00:59"},
        {3599999, "59:59"},
        {3600000, "01:00:00"},
        {100LL * 3600 * 1000, "100:00:00"},
        {-1, "00:00"},
        {-3600000, "00:00"},
    };
    for (const auto& [ms, text] : cases) {
        b.bar->setDuration(ms);
        b.bar->setElapse(ms);
        EXPECT_EQ(b.form()->labDuration->text(), QString(text)) << ms;
        EXPECT_EQ(b.form()->labElapse->text(), QString(text)) << ms;
    }
}

TEST(FloatWidget, StreamButtonStates)
{
    AppTestEnv env;
    Bar b;
    QPushButton* button = b.form()->btnStream;
    // Built in the main-stream state.
    EXPECT_EQ(button->text(), "MAIN");
    struct Case {
        int value;
        const char* text;
        const char* tip;
    };
    // Main comes after the other states because the bar starts in it; only then does its row prove
    // a change. Unknown values such as 4 and -1 fall back to Main.
    const std::vector<Case> cases = {
        {FloatWidget::StreamSub, "SUB", "Sub stream selected. Switch to Main (higher quality)."},
        {FloatWidget::StreamSingle, "SINGLE", "This channel offers one stream profile."},
        {FloatWidget::StreamUrl, "URL", "Direct stream. Main / Sub selection is not available."},
        {FloatWidget::StreamMain, "MAIN", "Main stream selected. Switch to Sub (lower bandwidth)."},
        {4, "MAIN", "Main stream selected. Switch to Sub (lower bandwidth)."},
        {-1, "MAIN", "Main stream selected. Switch to Sub (lower bandwidth)."},
    };
    for (const Case& c : cases) {
        b.bar->setStreamControl(c.value);
        EXPECT_EQ(button->text(), QString(c.text)) << c.value;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tip)) << c.value;
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(c.tip)) << c.value;
    }
    // Wide enough for its widest text, never narrower than 43.
    const QFontMetrics metrics(button->font());
    // The last state set shows "MAIN", yet the width must still hold "SINGLE": the button is sized
    // for its widest text and not for the current one.
    EXPECT_GE(button->width(), qMax(43, metrics.horizontalAdvance("SINGLE") + 10));
    EXPECT_EQ(button->height(), 24);
}

TEST(FloatWidget, RestrictedVolumeControls)
{
    AppTestEnv env;
    Bar b;
    // The first argument is muted, the second restricted. When restricted, the button and the
    // slider are disabled and the hint points to the bottom toolbar.
    b.bar->setVolumeControl(true, true);
    QPushButton* volume = b.form()->btnVolume;
    // QIcon has no equality operator; copies of one icon share their cache key, so equal keys mean
    // the same glyph.
    EXPECT_EQ(volume->icon().cacheKey(), toolbarIcon(Glyph::Muted).cacheKey());
    EXPECT_EQ(volume->toolTip(), "Restore live audio from the bottom toolbar");
    EXPECT_EQ(volume->accessibleName(), "Restore live audio from the bottom toolbar");
    EXPECT_FALSE(volume->isEnabled());
    EXPECT_FALSE(b.form()->sliderVolume->isEnabled());

    b.bar->setVolumeControl(true, false);
    EXPECT_EQ(volume->toolTip(), "Unmute audio");
    EXPECT_TRUE(volume->isEnabled());
    EXPECT_TRUE(b.form()->sliderVolume->isEnabled());
    b.bar->setVolumeControl(false, false);
    EXPECT_EQ(volume->toolTip(), "Mute audio");
    EXPECT_EQ(volume->icon().cacheKey(), toolbarIcon(Glyph::Volume).cacheKey());
}

TEST(FloatWidget, PressesOnTheBarSelectThenOpenTheMenu)
{
    AppTestEnv env;
    Bar b;
    // The surface is shown so that the bar has a real place on the screen for the presses and the
    // global position.
    b.surface.show();
    ASSERT_TRUE(b.fitAll(1600, 400));
    std::vector<std::string> order;
    QPoint menuAt;
    QObject::connect(b.bar, &FloatWidget::widgetSelecting, [&] { order.push_back("select"); });
    QObject::connect(b.bar, &FloatWidget::contextMenu, [&](QPoint p) {
        order.push_back("menu");
        menuAt = p;
    });
    // The bar's own background, right of the last control.
    const QPoint at(b.bar->width() - 3, b.bar->height() / 2);
    // A press over a child control would go to that control, so the point has to be bare bar.
    ASSERT_EQ(b.bar->childAt(at), nullptr);
    QTest::mousePress(b.bar, Qt::RightButton, {}, at);
    // Selecting comes first, so the menu opens for a tile that is already the selected one.
    EXPECT_EQ(order, (std::vector<std::string> {"select", "menu"}));
    EXPECT_EQ(menuAt, b.bar->mapToGlobal(at));
    order.clear();
    QTest::mousePress(b.bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(order, (std::vector<std::string> {"select"}));
    QSignalSpy doubled(b.bar, &FloatWidget::doubleClicked);
    QTest::mouseDClick(b.bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(doubled.count(), 1);
}

TEST(FloatWidget, ControlsEmitTheirSignals)
{
    AppTestEnv env;
    Bar b;
    struct Case {
        QAbstractButton* button;
        // Only signals without arguments fit this table; volumeChanged carries a value and is
        // checked separately below.
        void (FloatWidget::*signal)();
    };
    const std::vector<Case> cases = {
        {b.form()->btnStream, &FloatWidget::switchStreamRequested},
        {b.form()->btnPause, &FloatWidget::pause},
        {b.form()->btnStop, &FloatWidget::stop},
        {b.form()->btnMic, &FloatWidget::micphone},
        {b.form()->btnSnapshot, &FloatWidget::snapshot},
        {b.form()->btnRecord, &FloatWidget::record},
        {b.form()->btnVolume, &FloatWidget::volume},
        {b.bar->localPlaybackButton(), &FloatWidget::localPlaybackRequested},
        {b.bar->motionAlertsButton(), &FloatWidget::motionAlertRequested},
        {b.bar->cameraControlsButton(), &FloatWidget::cameraControlsRequested},
        {b.bar->streamDetailsButton(), &FloatWidget::streamDetailsRequested},
    };
    for (const Case& c : cases) {
        // A new spy for each row starts at zero, so the count belongs to this one click.
        QSignalSpy spy(b.bar, c.signal);
        c.button->click();
        EXPECT_EQ(spy.count(), 1) << c.button->objectName().toStdString();
    }
    // Clicking pause only asks: the icon changes when the tile says so.
    EXPECT_EQ(b.form()->btnPause->toolTip(), "Pause");
    QSignalSpy volume(b.bar, &FloatWidget::volumeChanged);
    b.form()->sliderVolume->setValue(100);
    // Checked before the first entry is read, since front() on an empty list is undefined.
    ASSERT_EQ(volume.count(), 1);
    EXPECT_EQ(volume.front().at(0).toInt(), 100);
}
