// What the recorder dialog tests share: the camera simulator with its recorder
// (recording, search and receiver services) on loopback, offscreen, TZ=UTC, and
// helpers to read tables and to work an editor that a dialog opens.
#pragma once

#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/prompt.h"

#include <QDialog>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

namespace vxtest {

class RecorderSimEnv : public ConfigSimEnv {
public:
    RecorderSimEnv()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    bool startRecorder() { return start({"--with", "recording,search,receiver"}); }

    // The dialog handler works each modal dialog with work (it returns the result).
    void onDialog(std::function<int(QDialog&)> work) { Prompt::setDialogHandler(std::move(work)); }
    // The message handler answers every box with button.
    void answer(QMessageBox::StandardButton button)
    {
        Prompt::setHandler([this, button](const PromptRequest& request) {
            env.prompts.append(request);
            return button;
        });
    }
};

inline QTableWidget* table(QWidget& dialog, const char* name)
{
    return dialog.findChild<QTableWidget*>(QString::fromLatin1(name));
}

// The text of a cell, "<none>" for a cell without an item.
inline QString cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("<none>");
}

// Waits for an editor's write: Accepted, or a box shown while it stays open.
inline bool waitEditor(QDialog& editor, const QList<PromptRequest>& prompts, int promptsBefore)
{
    return QTest::qWaitFor([&] { return editor.result() == QDialog::Accepted || prompts.size() > promptsBefore; },
        30000);
}

} // namespace vxtest
