// The one seam every modal prompt of the application goes through (message boxes,
// file dialogs, the application's own modal dialogs, addresses opened in the
// browser), so that tests never block in exec() and never start a browser. Tests in
// the same process install a handler; a child process started with
// VX_PROMPT_LOG=<file> writes each prompt (and each address it would open) as one
// line to that file and answers its default button without showing a window.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QFileDialog;
class QWidget;

// A button with its own text in place of the standard ones: answer is what
// Prompt::message returns when it is clicked (any StandardButton the caller picks).
struct PromptButton {
    QString text; // empty: the standard button answer, with Qt's own text and role
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    bool isDefault = false; // taken by Return and, under VX_PROMPT_LOG, without asking
    bool isEscape = false;  // taken by Escape and by closing the box
};

struct PromptRequest {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text; // plain or rich text
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    int minimumWidth = 0;
    QString detailedText; // shown behind the box's "Show Details..." button
    // Qt::PlainText for texts that carry a camera's words (a reason, a name).
    Qt::TextFormat textFormat = Qt::AutoText;
    // When not empty these replace buttons and defaultButton.
    QList<PromptButton> customButtons;
};

// What a file dialog asks for, which decides where it opens (ui/kit/file_kind.h):
// each kind starts in the folder it was last answered in, else where its files live.
enum class FileKind {
    Document,   // the documents folder
    Snapshot,   // pictures: the snapshot folder setting
    Recording,  // recordings and exported clips: the recording folder setting
    Export,     // counts and logs saved from the console: the documents folder
    Model,      // AI model packages: the downloads folder
    Firmware,   // firmware images: the downloads folder
    Backup,     // camera configuration backups: the documents folder
    DeviceList, // device lists: the documents folder
    Layout,     // layouts: the documents folder
    Program,    // programs an event action starts: the home folder
};

struct FileRequest {
    // Folder: an existing directory (directories only, symbolic links unresolved).
    enum Kind { Open, Save, Folder };
    Kind kind = Open;
    FileKind files = FileKind::Document;
    QString caption;
    // Asked by the caller: a folder, a file in one, a file name, or empty. A handler
    // and the dialog get the start folder settled from it and the kind.
    QString directory;
    QString filter;
};

struct TextRequest {
    QString title;
    QString label;
    QString text; // the initial text
};

struct IntegerRequest {
    QString title;
    QString label;
    int value = 0;
    int minimum = 0;
    int maximum = 99;
    int step = 1;
};

namespace Prompt {

// The handler answers with the button chosen; null restores the real boxes.
using Handler = std::function<QMessageBox::StandardButton(const PromptRequest&)>;
void setHandler(Handler handler);

// The answer a request gets without asking (its default button), and the one it
// gets when the box is escaped or closed.
QMessageBox::StandardButton defaultAnswer(const PromptRequest& request);
QMessageBox::StandardButton escapeAnswer(const PromptRequest& request);

// Shows a message box (modal, parent may be null) and returns the button chosen
// (for custom buttons their answer; closed without one: the escape answer).
QMessageBox::StandardButton message(QWidget* parent, const PromptRequest& request);

// A Yes/No question before a step that cannot be undone (delete, reboot, reset,
// overwrite): No is the default button, so Enter never destroys anything. True on Yes.
bool confirmDestructive(QWidget* parent, const QString& title, const QString& text);

// The box message() shows, built but not shown: the console's painted icon and a
// styled background, so the sheet draws its frame. The caller owns it.
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const PromptRequest& request);

// The handler answers with the path chosen, empty for a cancelled dialog.
using FileHandler = std::function<QString(const FileRequest&)>;
void setFileHandler(FileHandler handler);
// Asks for a file to open or save, or for a folder; empty when cancelled. The
// request starts where its kind of file lives (ui/kit/file_kind.h), and the answer
// is remembered for the next request of that kind.
QString fileName(QWidget* parent, const FileRequest& request);
// The dialog fileName() shows for a settled request, built but not shown: Qt's own
// dialog in the console's palette. The caller owns it.
std::unique_ptr<QFileDialog> fileDialog(QWidget* parent, const FileRequest& request, bool confirmOverwrite = true);

// The handler answers the text entered; an empty optional for a cancelled dialog.
using TextHandler = std::function<std::optional<QString>(const TextRequest&)>;
void setTextHandler(TextHandler handler);
// Asks for one line of text (normal echo); empty optional when cancelled.
std::optional<QString> text(QWidget* parent, const TextRequest& request);

// The handler answers the number entered; an empty optional for a cancelled dialog.
using IntegerHandler = std::function<std::optional<int>(const IntegerRequest&)>;
void setIntegerHandler(IntegerHandler handler);
// Asks for a whole number in [minimum, maximum]; empty optional when cancelled.
std::optional<int> integer(QWidget* parent, const IntegerRequest& request);

// The handler works the dialog in place of exec() and returns its result code.
using DialogHandler = std::function<int(QDialog&)>;
void setDialogHandler(DialogHandler handler);
// Runs a modal dialog and returns its result (QDialog::Accepted or Rejected).
int exec(QDialog& dialog);

// Opens an address in the desktop's default handler (a web page in the browser).
// The handler answers whether it was opened; null restores the desktop's opener.
using UrlHandler = std::function<bool(const QUrl&)>;
void setUrlHandler(UrlHandler handler);
bool openUrl(const QUrl& url);

} // namespace Prompt
