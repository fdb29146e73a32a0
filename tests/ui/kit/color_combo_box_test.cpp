// The colour combo box offscreen: its entries, "More..." with the colour dialog
// answered through the prompt seam (accepted twice, cancelled with and without a
// colour to go back to), look-ups, the signals, its size and popup width.
#include "ui/kit/color_combo_box.h"

#include "tests/app/app_test_env.h"
#include "ui/kit/prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QColorDialog>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Fixture for the tests below. Members are built in order, so env exists before the combo box and
// is destroyed after it.
struct Box {
    vxtest::AppTestEnv env;
    QList<QColor> answers; // colours the dialog gives, in turn; invalid: cancelled
    int dialogs = 0;
    QColorComboBox box {nullptr, "osdColor"};
    Box()
    {
        // The handler captures this, so a Box must not be copied or moved while it is installed.
        Prompt::setDialogHandler([this](QDialog& dialog) {
            dialogs++;
            auto* colours = qobject_cast<QColorDialog*>(&dialog);
            // With no answers left the colour is invalid, which counts as a cancel. A test that
            // wants a cancelled dialog simply leaves the list empty.
            const QColor answer = answers.isEmpty() ? QColor() : answers.takeFirst();
            if (colours == nullptr || !answer.isValid())
                return static_cast<int>(QDialog::Rejected);
            // Checked for each colour given, so the second dialog must start on white too and not
            // on the colour chosen before.
            EXPECT_EQ(colours->currentColor(), QColor(Qt::white)) << "the dialog starts on white";
            colours->setCurrentColor(answer);
            // Returning Accepted is not enough for a reader of selectedColor(): QColorDialog sets
            // that when it is accepted.
            colours->accept();
            return static_cast<int>(QDialog::Accepted);
        });
    }
    // Runs before the members are destroyed, so the global handler cannot reach a dead Box.
    ~Box() { Prompt::setDialogHandler(nullptr); }
    void standard()
    {
        box.setStandardColors();
        box.setColorDialogEnabled(true);
    }
    // What the box does when the operator picks entry index.
    void pick(int index)
    {
        // setCurrentIndex does not emit QComboBox's activated signal, so the colour handling is
        // called by hand. Moving the index first matters for "More...": it is current when the
        // dialog opens, and a cancel has to move away from it.
        box.setCurrentIndex(index);
        box.emitActivatedColor(index);
    }
    // Valid while the colour dialog is enabled. Otherwise the last index is an ordinary colour.
    int more() const { return box.count() - 1; }
};

TEST(QColorComboBox, StandardEntriesAndMore)
{
    Box b;
    EXPECT_EQ(b.box.count(), 0);
    EXPECT_EQ(b.box.colorCount(), 0);
    b.standard();
    // 16 colours plus "More...", which count() includes and colorCount() leaves out.
    EXPECT_EQ(b.box.count(), 17);
    EXPECT_EQ(b.box.colorCount(), 16);
    const struct {
        const char* name;
        Qt::GlobalColor color;
    } expected[] = {{"Black", Qt::black}, {"White", Qt::white}, {"Dark red", Qt::darkRed}, {"Green", Qt::green},
        {"Dark green", Qt::darkGreen}, {"Blue", Qt::blue}, {"Dark blue", Qt::darkBlue}, {"Cyan", Qt::cyan},
        {"Dark cyan", Qt::darkCyan}, {"Magenta", Qt::magenta}, {"Dark magenta", Qt::darkMagenta},
        {"Yellow", Qt::yellow}, {"Dark yellow", Qt::darkYellow}, {"Gray", Qt::gray}, {"Dark gray", Qt::darkGray},
        {"Light gray", Qt::lightGray}};
    // The order matters as well as the content, since other tests address colours by index, such
    // as 5 for blue and 8 for dark cyan.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(b.box.itemText(i), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(b.box.color(i), QColor(expected[i].color));
        EXPECT_FALSE(b.box.itemIcon(i).isNull());
    }
    EXPECT_EQ(b.box.itemText(16), QStringLiteral("More..."));
    EXPECT_FALSE(b.box.color(16).isValid());
    EXPECT_EQ(b.box.findData(QColor(Qt::red)), -1) << "pure red is not a standard colour";

    b.box.setColorDialogEnabled(true);
    EXPECT_EQ(b.box.count(), 17) << "enabling again changes nothing";
    b.box.setColorDialogEnabled(false);
    EXPECT_EQ(b.box.count(), 16);
    EXPECT_EQ(b.box.colorCount(), 16);
    // An index past the end appends. This entry lands at 16 and "More..." follows at 17. The next
    // insert at 99 must stop before it, taking 17 and pushing "More..." to 18.
    b.box.insertColor(99, QColor(1, 2, 3), QStringLiteral("Mine"));
    b.box.setColorDialogEnabled(true);
    b.box.insertColor(99, QColor(4, 5, 6), QStringLiteral("Late"));
    EXPECT_EQ(b.box.itemText(b.box.count() - 1), QStringLiteral("More...")) << "More... stays last";
    EXPECT_EQ(b.box.color(17), QColor(4, 5, 6));
}

TEST(QColorComboBox, MoreAddsNumberedUserColours)
{
    Box b;
    b.standard();
    QSignalSpy activated(&b.box, &QColorComboBox::activated);
    b.answers = {QColor(10, 20, 30), QColor(40, 50, 60)};
    // more() is evaluated again for each pick: 16 the first time, 17 after the first user colour
    // has gone in ahead of "More...".
    b.pick(b.more());
    b.pick(b.more());
    EXPECT_EQ(b.dialogs, 2);
    ASSERT_EQ(b.box.count(), 19);
    EXPECT_EQ(b.box.itemText(16), QStringLiteral("User color 1"));
    EXPECT_EQ(b.box.itemText(17), QStringLiteral("User color 2"));
    EXPECT_EQ(b.box.itemText(18), QStringLiteral("More..."));
    // The new colour becomes current, so the selection does not stay on "More...".
    EXPECT_EQ(b.box.currentIndex(), 17);
    EXPECT_EQ(b.box.currentColor(), QColor(40, 50, 60));
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.at(0).at(0).value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(activated.at(1).at(0).value<QColor>(), QColor(40, 50, 60));
}

TEST(QColorComboBox, CancelledMore)
{
    struct Case {
        const char* name;
        int activatedBefore; // -1: none
        int currentBefore;
        int currentAfter;
        int emitted;         // activated signals after the cancel
        QColor announced;     // colour of the last signal
    };
    // The third row separates shown from chosen: blue (5) was picked, then entry 9 was merely made
    // current. Cancelling returns to 5, not 9, and announces blue again.
    const Case cases[] = {
        // Nothing chosen yet: the entry current before comes back, and no invalid colour is announced.
        {"first time", -1, 3, 3, 0, QColor()},
        {"after blue", 5, 5, 5, 1, QColor(Qt::blue)},
        {"after blue, another entry shown", 5, 9, 5, 1, QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box b;
        b.standard();
        if (c.activatedBefore >= 0)
            b.pick(c.activatedBefore);
        b.box.setCurrentIndex(c.currentBefore);
        // Created after the earlier pick, so the signals counted come from the cancelled dialog
        // alone.
        QSignalSpy activated(&b.box, &QColorComboBox::activated);
        b.pick(b.more());
        EXPECT_EQ(b.dialogs, 1);
        EXPECT_EQ(b.box.currentIndex(), c.currentAfter);
        EXPECT_EQ(b.box.count(), 17) << "nothing was added";
        ASSERT_EQ(activated.size(), c.emitted);
        // last() must not be called on an empty list, which is what the first row leaves.
        if (c.emitted > 0) {
            EXPECT_EQ(activated.last().at(0).value<QColor>(), c.announced);
        }
    }
}

TEST(QColorComboBox, LookUpsAndHighlight)
{
    Box b;
    b.standard();
    b.box.setCurrentColor(QColor(Qt::darkCyan));
    EXPECT_EQ(b.box.currentIndex(), 8);
    b.box.setCurrentColor(QColor(Qt::red));
    EXPECT_EQ(b.box.currentIndex(), 8) << "a colour not in the list keeps the selection";
    EXPECT_FALSE(b.box.color(-1).isValid());
    EXPECT_FALSE(b.box.color(99).isValid());

    QSignalSpy highlighted(&b.box, &QColorComboBox::highlighted);
    // "More..." has no colour of its own, so highlighting it must not send an invalid one.
    b.box.emitHighlightedColor(b.more());
    EXPECT_EQ(highlighted.size(), 0);
    b.box.emitHighlightedColor(2);
    ASSERT_EQ(highlighted.size(), 1);
    EXPECT_EQ(highlighted.at(0).at(0).value<QColor>(), QColor(Qt::darkRed));

    QSignalSpy activated(&b.box, &QColorComboBox::activated);
    b.pick(11);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<QColor>(), QColor(Qt::yellow));
}

TEST(QColorComboBox, SizeAndPopupWidth)
{
    Box b;
    b.standard();
    const QSize hint = b.box.sizeHint();
    // The widest expected label sets the minimum, so a two-digit user colour still fits when it is
    // added later.
    EXPECT_GE(hint.width(), b.box.fontMetrics().horizontalAdvance(QStringLiteral("User Color 99")) + 20);
    EXPECT_GE(hint.height(), b.box.fontMetrics().height() + 4);
    b.box.show();
    // A width not divisible by three exercises the integer division: 4 * 151 / 3 is 604 / 3,
    // giving 201. Equal minimum and maximum fix the popup at that width.
    b.box.resize(151, 30);
    QApplication::processEvents();
    EXPECT_EQ(b.box.view()->window()->minimumWidth(), 4 * 151 / 3);
    EXPECT_EQ(b.box.view()->window()->maximumWidth(), 4 * 151 / 3);
}

} // namespace

namespace {

TEST(QColorComboBox, PopupShowsEverySwatchAndName)
{
    // Drawn with the console's style sheet, as the application shows it.
    QFile sheet(QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() + QStringLiteral("/VextoraClient.css"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // Restores the application-wide style even when an ASSERT leaves the test early. Declared
    // before the Box, it runs after the widgets are gone.
    struct Unstyle {
        ~Unstyle() { qApp->setStyleSheet(QString()); }
    } unstyle;
    Box b;
    b.standard();
    b.box.resize(180, 28);
    b.box.show();
    b.box.showPopup();
    QApplication::processEvents();
    QWidget* popup = b.box.view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->width(), 4 * 180 / 3);
    // Includes "More...". Entries without a valid rectangle are skipped, and the others need their
    // text width plus 12 pixels.
    for (int i = 0; i < b.box.count(); i++) {
        const QRect item = b.box.view()->visualRect(b.box.model()->index(i, 0));
        if (item.isValid()) {
            EXPECT_GE(item.width(), b.box.fontMetrics().horizontalAdvance(b.box.itemText(i)) + 12) << i;
        }
    }
    // Saves a picture when the variable names a folder. The test's outcome does not depend on it.
    const QString folder = qEnvironmentVariable("VX_SHOTS");
    if (!folder.isEmpty())
        popup->grab().save(folder + QStringLiteral("/colour-popup.png"), "PNG");
    b.box.hidePopup();
}

} // namespace
