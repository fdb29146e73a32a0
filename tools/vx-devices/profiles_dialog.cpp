// The channel manager run by vx-devices.
#include "tools/vx-devices/profiles_dialog.h"

#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui/profiles/channel_manager.h"
#include "ui/profiles/profile_tree_text.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {

// Runs the event loop until done, at most a minute (a camera that stopped).
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        // The 20 ms limit brings control back to the done() test even while events keep arriving.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The whole tree, every profile's rows included (the dialog builds a profile's
// rows when it is first expanded).
void printTree(ChannelManager& d, const QTreeWidget& tree)
{
    d.fillAllProfiles();
    for (const QString& line : profileTreeLines(tree))
        printf("%s\n", line.toUtf8().constData());
    // stdout is buffered when it goes to a file or pipe. Flushing puts this tree out before the
    // next step starts and before later messages on stderr.
    fflush(stdout);
}

// Clicks a button and waits for the step it started.
bool press(ChannelManager& d, const char* button)
{
    // Connected before the click, so a step that ends inside click() is noticed as well. The
    // lambda refers to this local, hence the disconnect before returning: the dialog lives on and
    // may emit callEnded again. True means only that the step ended, not that it succeeded;
    // callers look at the prompt messages for that.
    bool ended = false;
    const QMetaObject::Connection c = QObject::connect(&d, &ChannelManager::callEnded, [&ended] { ended = true; });
    d.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    const bool ok = waitUntil([&] { return ended; });
    QObject::disconnect(c);
    return ok;
}

} // namespace

int runProfilesDialog(ONVIF_DEVICE_EX* device, const ProfilesRun& run)
{
    QStringList messages;
    // --delete TOKEN is the operator's answer to the dialog's question: Yes. Every
    // other box is a message, printed in place of the tree after.
    Prompt::setHandler([&messages](const PromptRequest& request) {
        if (request.buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Yes;
        messages.append(request.text);
        return QMessageBox::Ok;
    });
    int status = 0;
    {
        // Lives in an inner block so that it is destroyed while the prompt handler is still
        // installed. The tree found below belongs to it and is valid only in this block.
        std::unique_ptr<ChannelManager> dialog = run.media2
            ? std::make_unique<ChannelManager2>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
            : std::make_unique<ChannelManager>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        dialog->resize(640, 520);
        dialog->show();
        auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        if (!waitUntil([&] { return dialog->isIdle(); })) {
            fprintf(stderr, "vx-devices: the camera did not answer\n");
            status = 1;
        } else {
            printTree(*dialog, *tree);
            if (!run.create.empty()) {
                dialog->findChild<QPushButton*>(QStringLiteral("btnCreate"))->click();
                dialog->findChild<QLineEdit*>(QStringLiteral("editChannelName"))->setText(QString::fromStdString(run.create));
                dialog->findChild<QGroupBox*>(QStringLiteral("grpVideo"))->setChecked(true);
                dialog->findChild<QGroupBox*>(QStringLiteral("grpAudio"))->setChecked(true);
                // press() tells only that the call ended, so success also requires that no prompt
                // text was recorded.
                status = press(*dialog, "btnCreateApply") && messages.isEmpty() ? 0 : 1;
            }
            // Skipped after a failed create. After a successful one, the search runs over the tree
            // as it then stands.
            if (status == 0 && !run.remove.empty()) {
                QTreeWidgetItem* found = nullptr;
                // Compares the token stored under Qt::UserRole, not the name on display, and stops
                // at the first match.
                for (int i = 0; i < tree->topLevelItemCount() && found == nullptr; i++)
                    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == QString::fromStdString(run.remove))
                        found = tree->topLevelItem(i);
                if (found == nullptr) {
                    messages.append(QStringLiteral("no profile %1").arg(QString::fromStdString(run.remove)));
                    status = 1;
                } else {
                    tree->setCurrentItem(found);
                    status = press(*dialog, "btnDelete") && messages.isEmpty() ? 0 : 1;
                }
            }
            // A second tree, set off by a blank line, shows the result of the change; after a
            // failure the collected messages are printed instead.
            if (!run.create.empty() || !run.remove.empty()) {
                if (status == 0) {
                    printf("\n");
                    printTree(*dialog, *tree);
                } else {
                    for (const QString& m : messages)
                        printf("%s\n", m.toUtf8().constData());
                }
            }
            // Runs even after a failed create or delete, and leaves that status as it is unless a
            // save fails.
            if (!run.png.empty()) {
                dialog->fillAllProfiles();
                tree->expandAll();
                // Strips the four-character ending for the pictures beside it: "tree.png" also
                // gives "tree-create.png" and "tree-edit.png".
                const QString base = QString::fromStdString(run.png).chopped(run.png.size() > 4 ? 4 : 0);
                bool saved = dialog->grab().save(QString::fromStdString(run.png), "PNG");
                // The create and edit pages beside it (the first profile's).
                dialog->findChild<QPushButton*>(QStringLiteral("btnCreate"))->click();
                // The save stands left of &&, so it is tried even when an earlier one failed, and
                // saved stays false after any failure.
                saved = dialog->grab().save(base + QStringLiteral("-create.png"), "PNG") && saved;
                dialog->findChild<QPushButton*>(QStringLiteral("btnCreateCancel"))->click();
                if (tree->topLevelItemCount() > 0) {
                    tree->setCurrentItem(tree->topLevelItem(0));
                    // Goes through press(), which waits for the call that opening the edit page
                    // starts; the picture would otherwise be taken too early.
                    press(*dialog, "btnEdit");
                    saved = dialog->grab().save(base + QStringLiteral("-edit.png"), "PNG") && saved;
                    dialog->findChild<QPushButton*>(QStringLiteral("btnEditCancel"))->click();
                }
                if (!saved) {
                    fprintf(stderr, "vx-devices: cannot write %s\n", run.png.c_str());
                    status = 1;
                }
            }
        }
    }
    Prompt::setHandler(nullptr);
    return status;
}
