// The console's style sheet (resources/VextoraClient.css from the source tree) on
// the test application, over a desktop font smaller than the sheet's, as on a
// desktop whose default differs from the console's; both undone at scope end.
#pragma once

#include "tests/common/test_util.h"

#include <QApplication>
#include <QFile>
#include <QFont>

#include <gtest/gtest.h>

namespace vxtest {

class ConsoleLook {
public:
    ConsoleLook()
        : font_(QApplication::font())
    {
        QFont small = font_;
        small.setPointSize(7);
        QApplication::setFont(small);
        QFile sheet(QString::fromStdString(source_dir()) + QStringLiteral("/resources/VextoraClient.css"));
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly)) << sheet.fileName().toStdString();
        qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
    }
    ~ConsoleLook()
    {
        qApp->setStyleSheet(QString());
        QApplication::setFont(font_);
    }
    ConsoleLook(const ConsoleLook&) = delete;
    ConsoleLook& operator=(const ConsoleLook&) = delete;

private:
    QFont font_;
};

} // namespace vxtest
