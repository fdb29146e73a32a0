// What every main-window test needs: isolated settings and folders, a device
// store, the event receiver on loopback at a free port, discovery off, and every
// prompt recorded instead of shown.
#pragma once

#include "app/app_settings.h"
#include "app/device_data.h"
#include "tests/app/app_test_env.h"
#include "tests/common/free_port.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

namespace vxtest {

class WindowTestEnv {
public:
    WindowTestEnv()
    {
        OnvifClient::options() = OnvifClient::Options();
        OnvifClient::options().discovery = false;
        OnvifClient::options().eventAddress = QStringLiteral("127.0.0.1");
        OnvifClient::options().eventPort = freeLoopbackPort();
        OnvifClient::options().translationFolder = app.binFolder();
        OnvifClient::options().systemLocale = QLocale(QLocale::English);
        // The window keeps the test's log instead of opening its own.
        saveEnableLogFlag(0);
        g_pDevData = &store;
        Prompt::setHandler([this](const PromptRequest& request) {
            prompts.append(request);
            return QMessageBox::Ok;
        });
        // File and modal dialogs are logged and cancelled: no window test blocks.
        Prompt::setFileHandler([this](const FileRequest& request) {
            files.append(request.caption);
            return QString();
        });
        Prompt::setDialogHandler([this](QDialog& dialog) {
            dialogs.append(dialog.windowTitle());
            return static_cast<int>(QDialog::Rejected);
        });
        // Text prompts are logged and answered with the next queued answer
        // (nullopt: cancelled) or, with none queued, with the text offered.
        Prompt::setTextHandler([this](const TextRequest& request) -> std::optional<QString> {
            texts.append(request);
            if (textAnswers.isEmpty())
                return request.text;
            return textAnswers.takeFirst();
        });
    }
    ~WindowTestEnv()
    {
        Prompt::setHandler(nullptr);
        Prompt::setFileHandler(nullptr);
        Prompt::setDialogHandler(nullptr);
        Prompt::setTextHandler(nullptr);
        g_pDevData = nullptr;
        OnvifClient::options() = OnvifClient::Options();
    }

    // Yes/No questions (before a deletion) are answered Yes and kept apart in
    // questions; every other box is still recorded in prompts.
    void answerQuestionsYes()
    {
        Prompt::setHandler([this](const PromptRequest& request) {
            if (!request.buttons.testFlag(QMessageBox::Yes)) {
                prompts.append(request);
                return QMessageBox::Ok;
            }
            questions.append(request);
            return QMessageBox::Yes;
        });
    }

    AppTestEnv app;
    DeviceData store;
    QList<PromptRequest> prompts;
    QList<PromptRequest> questions; // answered by answerQuestionsYes()
    QStringList files;   // captions of the file dialogs asked for
    QStringList dialogs; // titles of the modal dialogs asked for
    QList<TextRequest> texts;                  // the text prompts asked
    QList<std::optional<QString>> textAnswers; // their answers, in order
};

} // namespace vxtest
