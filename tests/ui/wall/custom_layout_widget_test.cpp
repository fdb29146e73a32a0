// The custom layout dialog offscreen: its form, the grid choices handed to the zone
// editor (which drops the zones drawn so far), the layout it returns, OK and Cancel.
#include "ui/wall/custom_layout_widget.h"

#include "tests/app/app_test_env.h"
#include "ui/wall/zone_config.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Dialog {
    vxtest::AppTestEnv env;
    std::unique_ptr<CustomLayoutWidget> dialog = makeCustomLayoutWidget(nullptr, Qt::WindowCloseButtonHint);
    QComboBox* rows() const { return dialog->findChild<QComboBox*>(QStringLiteral("cmbGridRows")); }
    QComboBox* cols() const { return dialog->findChild<QComboBox*>(QStringLiteral("cmbGridCols")); }
    QPushButton* button(const char* name) const { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }
    void drawZone(QPoint from, QPoint to)
    {
        ZoneConfig* editor = dialog->zoneEditor();
        QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), editor->mapToGlobal(QPointF(to)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor, &move);
        QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, to);
    }
};

TEST(CustomLayoutWidget, FormAndDefaults)
{
    Dialog d;
    EXPECT_EQ(d.dialog->windowTitle(), QStringLiteral("Custom layout setting"));
    EXPECT_EQ(d.dialog->size(), QSize(777, 589));
    EXPECT_TRUE(d.dialog->isSizeGripEnabled());
    ASSERT_NE(d.rows(), nullptr);
    ASSERT_NE(d.cols(), nullptr);
    for (QComboBox* box : {d.rows(), d.cols()}) {
        ASSERT_EQ(box->count(), 64);
        for (int i = 0; i < 64; i++) {
            EXPECT_EQ(box->itemText(i), QString::number(i + 1));
            EXPECT_EQ(box->itemData(i, Qt::UserRole).toInt(), i + 1);
        }
        EXPECT_GE(box->minimumWidth(), 100);
    }
    EXPECT_EQ(d.rows()->currentText(), QStringLiteral("9"));
    EXPECT_EQ(d.cols()->currentText(), QStringLiteral("16"));
    EXPECT_EQ(d.dialog->zoneEditor()->rows(), 9);
    EXPECT_EQ(d.dialog->zoneEditor()->cols(), 16);
    EXPECT_EQ(d.button("btnConfirm")->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.button("btnCancel")->text(), QStringLiteral("Cancel"));
    const Layout layout = d.dialog->getLayout();
    EXPECT_EQ(layout.rows, 9);
    EXPECT_EQ(layout.cols, 16);
    EXPECT_TRUE(layout.zones.isEmpty());
}

TEST(CustomLayoutWidget, GridChoicesReachTheEditorAndDropZones)
{
    Dialog d;
    d.dialog->resize(777, 589);
    d.dialog->show();
    QApplication::processEvents();
    d.drawZone(QPoint(5, 5), QPoint(120, 90));
    ASSERT_EQ(d.dialog->getLayout().zones.size(), 1);

    d.cols()->setCurrentIndex(63);
    EXPECT_EQ(d.dialog->zoneEditor()->cols(), 64);
    EXPECT_EQ(d.dialog->zoneEditor()->rows(), 9);
    EXPECT_TRUE(d.dialog->getLayout().zones.isEmpty()) << "a new column count drops the zones";

    d.rows()->setCurrentIndex(63);
    const Layout big = d.dialog->getLayout();
    EXPECT_EQ(big.rows, 64);
    EXPECT_EQ(big.cols, 64);
    EXPECT_TRUE(big.zones.isEmpty());
    EXPECT_EQ(d.dialog->zoneEditor()->rows(), 64);

    d.rows()->setCurrentIndex(1);
    d.cols()->setCurrentIndex(1);
    d.drawZone(QPoint(5, 5), QPoint(10, 10));
    d.drawZone(QPoint(d.dialog->zoneEditor()->width() - 5, d.dialog->zoneEditor()->height() - 5),
        QPoint(d.dialog->zoneEditor()->width() - 6, d.dialog->zoneEditor()->height() - 6));
    const Layout two = d.dialog->getLayout();
    EXPECT_EQ(two.rows, 2);
    EXPECT_EQ(two.cols, 2);
    ASSERT_EQ(two.zones.size(), 2);
    EXPECT_EQ(two.zones[0].left, 0);
    EXPECT_EQ(two.zones[1].right, 1);
    EXPECT_EQ(two.zones[1].bottom, 1);
}

TEST(CustomLayoutWidget, OkAcceptsCancelRejects)
{
    {
        Dialog d;
        d.dialog->show();
        QTest::mouseClick(d.button("btnConfirm"), Qt::LeftButton);
        EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
    }
    {
        Dialog d;
        d.dialog->show();
        QTest::mouseClick(d.button("btnCancel"), Qt::LeftButton);
        EXPECT_EQ(d.dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(d.dialog->isVisible());
    }
}

} // namespace

namespace {

TEST(CustomLayoutWidget, DrawsZonesWithADroppedAddress)
{
    // Drawn with the console's style sheet, as the application shows it.
    QFile sheet(QFileInfo(QStringLiteral(VX_CLIENT_EXE)).absolutePath() + QStringLiteral("/VextoraClient.css"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    struct Unstyle {
        ~Unstyle() { qApp->setStyleSheet(QString()); }
    } unstyle;
    Dialog d;
    d.dialog->resize(777, 589);
    d.dialog->show();
    QApplication::processEvents();
    d.rows()->setCurrentIndex(3);
    d.cols()->setCurrentIndex(3);
    ZoneConfig* editor = d.dialog->zoneEditor();
    const int w = editor->width();
    const int h = editor->height();
    d.drawZone(QPoint(2, 2), QPoint(w / 2 - 2, h / 2 - 2));
    d.drawZone(QPoint(w * 3 / 4 + 2, h * 3 / 4 + 2), QPoint(w - 2, h - 2));
    QMimeData mime;
    mime.setData(QStringLiteral("text/plain"), "rtsp://192.0.2.10:554/Streaming/Channels/101");
    QDragEnterEvent enter(QPoint(w / 4, h / 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QDropEvent drop(QPointF(w / 4, h / 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &drop);
    const Layout layout = d.dialog->getLayout();
    ASSERT_EQ(layout.zones.size(), 2);
    EXPECT_EQ(layout.zones[0].url, QStringLiteral("rtsp://192.0.2.10:554/Streaming/Channels/101"));
    EXPECT_EQ(layout.zones[0].right, 1);
    EXPECT_EQ(layout.zones[0].bottom, 1);
    EXPECT_EQ(layout.zones[1].left, 3);
    const QImage picture = d.dialog->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("VX_SHOTS");
    if (!folder.isEmpty())
        picture.save(folder + QStringLiteral("/custom-layout.png"), "PNG");
}

} // namespace
