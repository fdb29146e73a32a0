// The encoder dialogs and the OSD list of vx-devices: run offscreen, the fields
// printed and set as an operator would.
#include "tools/vx-devices/encoder_dialog.h"

#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui/profiles/add_osd.h"
#include "ui/profiles/audio_encoding_setting.h"
#include "ui/profiles/encoding_setting.h"
#include "ui/profiles/osd_setting.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

// Limits each single wait in milliseconds, not the whole run: loading a dialog, pressing Apply and
// confirming an OSD each start a fresh 60 seconds.
constexpr int kWaitMs = 60000;

// Pumps the Qt event loop until done() holds, so queued signals and timers keep running while the
// caller is blocked. done() is tested before the clock, so a condition that already holds returns
// true without processing an event. False means only that the time ran out.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kWaitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns once the queue is empty, so without this pause the loop would spin
        // on a CPU core.
        QThread::msleep(5);
    }
    return true;
}

std::string text(const QString& value)
{
    return value.toStdString();
}

// Prints the current text, then every item in brackets, for example "encoder: H264 (H264, H265)".
// The bracketed strings are what setField accepts for the field.
void printCombo(const char* field, QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); i++)
        items.append(box->itemText(i));
    printf("%s: %s (%s)\n", field, text(box->currentText()).c_str(), text(items.join(QStringLiteral(", "))).c_str());
}

// The printed limits are the ones setField checks: a value of 25 in a box from 1 to 30 gives
// "framerate: 25 (1..30)".
void printSpin(const char* field, QSpinBox* spin)
{
    printf("%s: %d (%d..%d)\n", field, spin->value(), spin->minimum(), spin->maximum());
}

// The controls of a dialog by field name; hidden ones are left out.
std::map<std::string, QWidget*> fields(QDialog& dialog, bool audio)
{
    // Pairs a field name with a Qt object name. "framerate" stands twice because it can be a combo
    // box or a spin box; if both were shown, the spin box would win, being the later entry.
    const std::vector<std::pair<const char*, const char*>> names = audio
        ? std::vector<std::pair<const char*, const char*>> {{"encoder", "cmbEncoder"}, {"samplerate", "cmbSamplerate"},
              {"bitrate", "cmbBitrate"}}
        : std::vector<std::pair<const char*, const char*>> {{"encoder", "cmbEncoder"}, {"framerate", "cmbFramerate"},
              {"framerate", "spinFramerate"}, {"interval", "spinEncodingInterval"}, {"bitrate", "spinBitrate"},
              {"quality", "spinQuality"}, {"gov", "spinGovLength"}, {"profile", "cmbEncoderProfile"}};
    std::map<std::string, QWidget*> out;
    for (const auto& [field, object] : names) {
        QWidget* control = dialog.findChild<QWidget*>(QString::fromLatin1(object));
        // isHidden() looks at the widget's own state, while isVisible() also depends on its
        // ancestors, so a control inside a hidden parent still counts here.
        if (control != nullptr && !control->isHidden())
            out[field] = control;
    }
    return out;
}

void printFields(QDialog& dialog, bool audio)
{
    const std::map<std::string, QWidget*> controls = fields(dialog, audio);
    // Fixes the print order, since iterating the map would sort the fields alphabetically. Fields
    // that the dialog lacks or hides are skipped.
    const char* order[] = {"encoder", "framerate", "interval", "samplerate", "bitrate", "quality", "gov", "profile"};
    for (const char* field : order) {
        auto found = controls.find(field);
        if (found == controls.end())
            continue;
        if (auto* box = qobject_cast<QComboBox*>(found->second))
            printCombo(field, box);
        else if (auto* spin = qobject_cast<QSpinBox*>(found->second))
            printSpin(field, spin);
    }
}

// Sets FIELD=VALUE; an error text when the dialog does not offer it.
std::string setField(QDialog& dialog, bool audio, const std::string& assignment)
{
    // Only the first '=' splits, so a value may contain more of them: "profile=a=b" gives the
    // field "profile" and the value "a=b".
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        return "--set takes FIELD=VALUE: " + assignment;
    const std::string field = assignment.substr(0, eq);
    const QString value = QString::fromStdString(assignment.substr(eq + 1));
    // Collected anew for each assignment, so a control shown or hidden since the previous one is
    // taken as it is now.
    const std::map<std::string, QWidget*> controls = fields(dialog, audio);
    auto found = controls.find(field);
    if (found == controls.end())
        return "no such field: " + field;
    if (auto* box = qobject_cast<QComboBox*>(found->second)) {
        // The match is exact, so "h264" does not select "H264"; a miss is reported and the
        // selection stays as it was.
        const int index = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return "no such item for " + field + ": " + text(value);
        box->setCurrentIndex(index);
        return "";
    }
    auto* spin = qobject_cast<QSpinBox*>(found->second);
    bool ok = false;
    const int number = value.toInt(&ok);
    // QSpinBox::setValue silently clamps, so 40 in a box from 1 to 30 would become 30. Checking
    // the range first turns that into an error. The null test must come first because the limits
    // are read through spin.
    if (spin == nullptr || !ok || number < spin->minimum() || number > spin->maximum())
        return "no such value for " + field + ": " + text(value);
    spin->setValue(number);
    return "";
}

// Serves the audio and the video dialog alike: Dialog needs isIdle, readFailed, the applyFinished
// signal and the Sent and NothingToSend results. messages is the list that the caller's prompt
// handler fills while the event loop runs here, so its last entry is the newest prompt text.
template <typename Dialog> int work(Dialog& dialog, const EncoderRun& run, const QStringList& messages)
{
    dialog.show();
    // readFailed() is asked only after the dialog has become idle; a timeout short-circuits past
    // it.
    if (!waitFor([&] { return dialog.isIdle(); }) || dialog.readFailed()) {
        fprintf(stderr, "vx-devices: %s\n", messages.isEmpty() ? "the read did not end" : text(messages.last()).c_str());
        return 1;
    }
    printFields(dialog, run.audio);
    // Assignments run in command-line order. The first one that is not accepted ends the run with
    // 2 before Apply is clicked.
    for (const std::string& assignment : run.sets) {
        const std::string error = setField(dialog, run.audio, assignment);
        if (!error.empty()) {
            fprintf(stderr, "vx-devices: %s\n", error.c_str());
            return 2;
        }
    }
    // -1 means that applyFinished has not arrived; the wait below takes any value from 0 up as the
    // result. The connection is made before the click, so a signal emitted during click() is
    // caught too.
    int outcome = -1;
    QString refusal;
    QObject::connect(&dialog, &Dialog::applyFinished, [&](int result, const QString& message) {
        outcome = result;
        refusal = message;
    });
    dialog.template findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    if (!waitFor([&] { return outcome >= 0; })) {
        fprintf(stderr, "vx-devices: Apply did not end\n");
        return 1;
    }
    // A write the camera refused fails the run, as a failed read does.
    const bool refused = outcome != Dialog::Sent && outcome != Dialog::NothingToSend;
    if (outcome == Dialog::Sent)
        printf("apply: sent\n");
    else if (outcome == Dialog::NothingToSend)
        printf("apply: nothing to send\n");
    else
        printf("apply: %s\n", text(refusal).c_str());
    // The picture is taken after Apply, whether the write was sent or refused. Failing to save it
    // gives 1 even when Apply went through.
    if (!run.png.empty() && !dialog.grab().save(QString::fromStdString(run.png), "PNG")) {
        fprintf(stderr, "vx-devices: cannot write %s\n", run.png.c_str());
        return 1;
    }
    return refused ? 1 : 0;
}

} // namespace

int runEncoderDialog(ONVIF_DEVICE_EX* device, const EncoderRun& run)
{
    QStringList messages;
    // Answers Ok to each prompt and keeps its text, so no message box waits for an operator. The
    // handler holds messages by reference and has to be removed before this function returns.
    Prompt::setHandler([&messages](const PromptRequest& request) {
        messages.append(request.text);
        return QMessageBox::Ok;
    });
    int status;
    // Each dialog lives only inside its branch, so it is destroyed while the handler is still
    // installed.
    if (run.audio) {
        std::unique_ptr<AudioEncodingSetting> dialog = run.media2
            ? std::make_unique<AudioEncodingSetting2>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
            : std::make_unique<AudioEncodingSetting>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        status = work(*dialog, run, messages);
    } else {
        std::unique_ptr<EncodingSetting> dialog = run.media2
            ? std::make_unique<EncodingSetting2>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
            : std::make_unique<EncodingSetting>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        status = work(*dialog, run, messages);
    }
    Prompt::setHandler(nullptr);
    return status;
}

namespace {

// Adds a plain-text OSD through the editor, as Add and Confirm would.
bool addOsd(ONVIF_DEVICE_EX* device, bool media2, const std::string& addText, const std::string& png,
    const QStringList& messages)
{
    std::unique_ptr<AddOSD> editor = media2 ? std::make_unique<AddOSD2>(device, QString(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
                                            : std::make_unique<AddOSD>(device, QString(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    editor->show();
    // messages is the caller's list, filled by its prompt handler. Any prompt text present once
    // the editor has loaded counts as a failure.
    if (!waitFor([&] { return editor->isIdle(); }) || !messages.isEmpty())
        return false;
    editor->findChild<QLineEdit*>(QStringLiteral("editPlainText"))->setText(QString::fromStdString(addText));
    if (!png.empty()) {
        // Drops the last four characters before adding the suffix: "shot.png" gives
        // "shot-editor.png". A path of four characters or fewer is kept whole.
        const std::string path = (png.size() > 4 ? png.substr(0, png.size() - 4) : png) + "-editor.png";
        editor->grab().save(QString::fromStdString(path), "PNG");
    }
    editor->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
    // Becoming idle again is not enough; the editor must also have closed as accepted.
    return waitFor([&] { return editor->isIdle(); }) && editor->result() == QDialog::Accepted;
}

} // namespace

int printOsdRows(ONVIF_DEVICE_EX* device, bool media2, const std::string& addText, const std::string& png)
{
    QStringList messages;
    Prompt::setHandler([&messages](const PromptRequest& request) {
        messages.append(request.text);
        return QMessageBox::Ok;
    });
    // The OSD is added before the list dialog exists, so the list is read after the add.
    if (!addText.empty() && !addOsd(device, media2, addText, png, messages)) {
        fprintf(stderr, "vx-devices: the OSD was not added%s%s\n", messages.isEmpty() ? "" : ": ",
            messages.isEmpty() ? "" : text(messages.last()).c_str());
        Prompt::setHandler(nullptr);
        return 1;
    }
    std::unique_ptr<OSDSetting> dialog = media2 ? std::make_unique<OSDSetting2>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
                                                : std::make_unique<OSDSetting>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    dialog->show();
    int status = 0;
    if (!waitFor([&] { return dialog->isIdle(); }) || !messages.isEmpty()) {
        fprintf(stderr, "vx-devices: %s\n", messages.isEmpty() ? "the read did not end" : text(messages.last()).c_str());
        status = 1;
    } else {
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tableOSDs"));
        for (int row = 0; row < table->rowCount(); row++) {
            QStringList cells;
            // item() is null for a cell that was never filled. An empty string in its place keeps
            // the tab-separated columns aligned.
            for (int column = 0; column < table->columnCount(); column++)
                cells.append(table->item(row, column) != nullptr ? table->item(row, column)->text() : QString());
            printf("osd: %s\n", text(cells.join(QLatin1Char('\t'))).c_str());
        }
        if (!png.empty() && !dialog->grab().save(QString::fromStdString(png), "PNG")) {
            fprintf(stderr, "vx-devices: cannot write %s\n", png.c_str());
            status = 1;
        }
    }
    // Removed before messages goes out of scope, because the handler refers to it.
    Prompt::setHandler(nullptr);
    return status;
}
