// A hold-to-move button signals before it paints its new look: pressed() and
// released() find the button not yet repainted, and the event loop paints it right
// after. A plain push button, in the same fixture, paints first.
#include "ui/kit/hold_button.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints++;
        // Returning false lets the event go on to the button, so counting does not stop the
        // painting it counts.
        return false;
    }
};

void mouse(QPushButton& button, QEvent::Type type)
{
    const QPointF local = QRectF(button.rect()).center();
    // The buttons argument is the state after the event: left held on a press, none on a release.
    QMouseEvent event(type, local, button.mapToGlobal(local), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the signals have already run when the caller checks
    // what they recorded.
    QCoreApplication::sendEvent(&button, &event);
}

// Several passes, so that events posted while one pass runs are handled by the next.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(HoldButton, SignalsBeforeItPaintsAndPaintsRightAfter)
{
    struct Case {
        const char* name;
        bool hold;
        bool paintsBeforeSignal;
    };
    for (const Case& c : {Case {"plain push button", false, true}, Case {"hold button", true, false}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QPushButton> button(c.hold ? new HoldButton : new QPushButton);
        button->setText(QStringLiteral("Left"));
        button->resize(64, 32);
        button->show();
        // The paints of the first show are done before the counter is installed, so it starts from
        // 0 for the press.
        settle();
        PaintCounter counter;
        button->installEventFilter(&counter);

        // -1 means the signal never came; 0 is a real answer, a signal that came before any paint.
        int paintsAtPressed = -1;
        bool downAtPressed = false;
        int paintsAtReleased = -1;
        QObject::connect(button.get(), &QPushButton::pressed, [&] {
            paintsAtPressed = counter.paints;
            downAtPressed = button->isDown();
        });
        QObject::connect(button.get(), &QPushButton::released, [&] { paintsAtReleased = counter.paints; });

        mouse(*button, QEvent::MouseButtonPress);
        ASSERT_GE(paintsAtPressed, 0) << "pressed() was emitted";
        EXPECT_TRUE(downAtPressed);
        EXPECT_EQ(paintsAtPressed > 0, c.paintsBeforeSignal);
        settle();
        // The release is measured from here: if this is 1, the hold button must still read 1 in
        // released(), the plain one at least 2.
        const int afterPress = counter.paints;
        EXPECT_GE(afterPress, 1) << "the pressed look is painted";
        EXPECT_TRUE(button->isDown());
        // Updates left disabled would keep later looks from being painted.
        EXPECT_TRUE(button->updatesEnabled());

        mouse(*button, QEvent::MouseButtonRelease);
        ASSERT_GE(paintsAtReleased, 0) << "released() was emitted";
        EXPECT_EQ(paintsAtReleased > afterPress, c.paintsBeforeSignal);
        settle();
        EXPECT_GT(counter.paints, afterPress) << "the released look is painted";
        EXPECT_FALSE(button->isDown());
        EXPECT_TRUE(button->updatesEnabled());
    }
}
