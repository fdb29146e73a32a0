// Message boxes, file dialogs and modal dialogs through the replaceable prompt seam.
#include "ui/kit/prompt.h"
#include "ui/kit/prompt_new_file.h"

#include "ui/kit/message_box_glyph.h"
#include "ui/kit/console_palette.h"
#include "ui/kit/file_kind.h"
#include "ui/kit/title_fit.h"

#include <QDialog>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {

// Every modal dialog, box and file dialog of the seam runs here. A modal dialog of
// the console blocks the console's windows only: a window that stands on its own
// (the motion pop-up) stays usable and closable while the operator answers. A
// dialog without a parent blocks the whole application.
int runModal(QDialog& dialog)
{
    // Only a dialog still non-modal is changed; one that chose its own modality keeps it. Left
    // non-modal, exec() would make it block the whole application.
    if (dialog.parentWidget() != nullptr && dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}

// Guards the handler variables below. It is held only while one is copied or replaced, not while a
// handler runs.
QMutex g_handlerMutex;
Prompt::Handler g_handler;
Prompt::FileHandler g_fileHandler;
Prompt::DialogHandler g_dialogHandler;
Prompt::TextHandler g_textHandler;
Prompt::IntegerHandler g_integerHandler;

// A tab or line break inside a text would break the one-line, tab-separated record. Each character
// is replaced on its own, so a CR LF pair becomes two spaces.
QString flat(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}
Prompt::UrlHandler g_urlHandler;

void appendLine(const QString& path, const QString& line)
{
    // Opened and closed for each line, so a line is handed to the file before the prompt returns.
    // When the file cannot be opened the line is dropped and the prompt still gets its answer.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
}

// One line per prompt: "message", the icon number, the title and the text, tab
// separated, with line breaks and tabs in the texts written as spaces.
void logPrompt(const QString& path, const PromptRequest& request)
{
    appendLine(path, QStringLiteral("message\t%1\t%2\t%3\n")
                         .arg(static_cast<int>(request.icon))
                         .arg(flat(request.title), flat(request.text)));
}

} // namespace

namespace Prompt {

// The answer of a logged box, which nobody sees. Custom buttons replace the standard ones, so
// defaultButton counts only when there are none. With custom Yes and No and neither flagged as
// default or escape, the answer is No, the last one.
QMessageBox::StandardButton defaultAnswer(const PromptRequest& request)
{
    for (const PromptButton& custom : request.customButtons) {
        if (custom.isDefault)
            return custom.answer;
    }
    return request.customButtons.isEmpty() ? request.defaultButton : escapeAnswer(request);
}

// The answer when a box closes without a button. The first custom button flagged as escape wins,
// else the last one in the list; order therefore matters to callers that flag none.
QMessageBox::StandardButton escapeAnswer(const PromptRequest& request)
{
    for (const PromptButton& custom : request.customButtons) {
        if (custom.isEscape)
            return custom.answer;
    }
    return request.customButtons.isEmpty() ? QMessageBox::Cancel : request.customButtons.last().answer;
}

} // namespace Prompt

namespace {

// Takes the handler by reference so that the copy is made under the lock. Callers then run the
// copy unlocked: a handler may open another prompt or replace itself without deadlocking on this
// non-recursive mutex.
template <typename Handler> Handler currentHandler(const Handler& handler)
{
    QMutexLocker lock(&g_handlerMutex);
    return handler;
}

} // namespace

namespace Prompt {

// An empty handler removes the current one, and message() goes back to the log or the real box.
void setHandler(Handler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_handler = std::move(handler);
}

// Three ways to an answer, tried in order: an installed handler, the log named by VX_PROMPT_LOG
// with the default answer, and last the real box. The first two never build a widget, so they need
// no operator.
QMessageBox::StandardButton message(QWidget* parent, const PromptRequest& request)
{
    Handler handler;
    {
        QMutexLocker lock(&g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        return handler(request);
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        logPrompt(logPath, request);
        return defaultAnswer(request);
    }

    const std::unique_ptr<QMessageBox> box = messageBox(parent, request);
    const int result = runModal(*box);
    // With standard buttons exec() returns the button's own value. With custom ones its return
    // value is opaque, so the answer is read from the property messageBox() put on the clicked
    // button.
    if (request.customButtons.isEmpty())
        return static_cast<QMessageBox::StandardButton>(result);
    const QAbstractButton* clicked = box->clickedButton();
    const QVariant answer = clicked != nullptr ? clicked->property("promptAnswer") : QVariant();
    // No clicked button, or one without the property, counts as leaving the box by escape.
    return answer.isValid() ? static_cast<QMessageBox::StandardButton>(answer.toInt()) : escapeAnswer(request);
}

// Builds the box without showing it. The caller owns it even when it has a parent; deleting it
// first takes it out of the parent's children, so it is not deleted twice.
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const PromptRequest& request)
{
    auto box = std::make_unique<QMessageBox>(request.icon, request.title, request.text, request.buttons, parent);
    if (request.customButtons.isEmpty()) {
        box->setDefaultButton(request.defaultButton);
    } else {
        // The constructor already added request.buttons; they are cleared so that only the custom
        // buttons show.
        box->setStandardButtons(QMessageBox::NoButton);
        for (const PromptButton& custom : request.customButtons) {
            // Without a text the standard button of that answer is used, with Qt's label and role;
            // custom.role applies only to a button with its own text.
            QPushButton* button = custom.text.isEmpty() ? box->addButton(custom.answer)
                                                        : box->addButton(custom.text, custom.role);
            button->setProperty("promptAnswer", static_cast<int>(custom.answer));
            if (custom.isDefault)
                box->setDefaultButton(button);
            if (custom.isEscape)
                box->setEscapeButton(button);
        }
    }
    box->setTextFormat(request.textFormat);
    if (request.minimumWidth > 0)
        box->setMinimumWidth(request.minimumWidth);
    if (!request.detailedText.isEmpty())
        box->setDetailedText(request.detailedText);
    if (request.icon != QMessageBox::NoIcon) {
        const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
        // Replaces the style icon the constructor set from request.icon. The style still decides
        // the size, and the box's pixel ratio keeps the glyph sharp on scaled screens.
        box->setIconPixmap(messageBoxGlyph(request.icon, size, box->devicePixelRatio()));
    }
    // Without a styled background a top-level box ignores the sheet's border.
    box->setAttribute(Qt::WA_StyledBackground);
    return box;
}

void setFileHandler(FileHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_fileHandler = std::move(handler);
}

// Only an explicit Yes confirms. No is the default button, so Return on the fresh box declines,
// and a logged question is answered No through defaultAnswer().
bool confirmDestructive(QWidget* parent, const QString& title, const QString& text)
{
    PromptRequest request;
    request.icon = QMessageBox::Question;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    // The question carries names the camera chose (users, presets, recordings).
    request.textFormat = Qt::PlainText;
    return message(parent, request) == QMessageBox::Yes;
}

} // namespace Prompt

namespace {

// Shared path of fileName() and newFileName(), which differ only in the overwrite question. An
// empty result means cancelled.
QString fileNameWith(QWidget* parent, const FileRequest& asked, bool confirmOverwrite)
{
    FileRequest request = asked;
    // Settled before the branches, so the handler, the log and the dialog all get the same start
    // folder.
    request.directory = Prompt::startFolder(asked.files, asked.directory, asked.kind);
    if (const Prompt::FileHandler handler = currentHandler(g_fileHandler)) {
        const QString chosen = handler(request);
        // A handler's answer is remembered like an operator's and moves the start folder of the
        // next request of this kind.
        Prompt::rememberFolder(request.files, chosen, request.kind);
        return chosen;
    }
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        appendLine(logPath, QStringLiteral("file\t%1\t%2\t%3\n")
                                .arg(request.kind == FileRequest::Save     ? QStringLiteral("save")
                                         : request.kind == FileRequest::Folder ? QStringLiteral("folder")
                                                                               : QStringLiteral("open"),
                                    flat(request.caption), flat(request.directory)));
        return QString();
    }
    const std::unique_ptr<QFileDialog> dialog = Prompt::fileDialog(parent, request, confirmOverwrite);
    // value(0) gives an empty string for an empty selection, which then counts as a cancel and
    // leaves the remembered folder alone.
    const QString chosen = runModal(*dialog) == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    Prompt::rememberFolder(request.files, chosen, request.kind);
    return chosen;
}

} // namespace

namespace Prompt {

// Qt's own dialog on every desktop, so the console's theme reaches it, sized so that
// its name, size, type and date columns show whole.
std::unique_ptr<QFileDialog> fileDialog(QWidget* parent, const FileRequest& request, bool confirmOverwrite)
{
    auto dialog = std::make_unique<QFileDialog>(parent, request.caption, request.directory, request.filter);
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if (!confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    if (request.kind == FileRequest::Folder) {
        dialog->setFileMode(QFileDialog::Directory);
        options |= QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    } else {
        dialog->setFileMode(request.kind == FileRequest::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    }
    // A folder request is accepted as an open: it picks something that exists.
    dialog->setAcceptMode(request.kind == FileRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Added to the options already set, so Qt's defaults stay in force.
    dialog->setOptions(dialog->options() | options);
    useConsolePalette(*dialog);
    QSize size(960, 600);
    // At most nine tenths of the screen's available area: on 1000×600 the wanted 960×600 becomes
    // 900×540.
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size);
    // The view is looked up by the object name Qt's own dialog gives it. If it is not found, the
    // columns keep their default widths.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The name column gets two fifths of the dialog's width, 384 of 960 pixels.
        details->header()->resizeSection(0, size.width() * 2 / 5);
        // Size, type and date follow what the folder holds, never cut short.
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    return dialog;
}

// A logged file dialog is cancelled.
QString fileName(QWidget* parent, const FileRequest& request)
{
    return fileNameWith(parent, request, true);
}

// The dialog accepts an existing file's name without asking, so the caller must deal with a file
// already there.
QString newFileName(QWidget* parent, const FileRequest& request)
{
    return fileNameWith(parent, request, false);
}

void setTextHandler(TextHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_textHandler = std::move(handler);
}

// A logged text prompt ("text", its label) is cancelled.
std::optional<QString> text(QWidget* parent, const TextRequest& request)
{
    if (const TextHandler handler = currentHandler(g_textHandler))
        return handler(request);
    // Looked up at each prompt, so setting or clearing the variable while the program runs takes
    // effect at the next one.
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        appendLine(logPath, QStringLiteral("text\t%1\n").arg(flat(request.label)));
        return std::nullopt;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(request.text);
    // Widened once shown: the dialog lays itself out when it is first shown.
    keepTitleWhole(dialog);
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty text is returned as an empty string; only a cancel gives nullopt, and
    // callers can tell the two apart.
    return dialog.textValue();
}

void setIntegerHandler(IntegerHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_integerHandler = std::move(handler);
}

// A logged number prompt ("integer", its label) is cancelled. A handler's answer
// outside the range is clamped, as the spin box of the real dialog would.
std::optional<int> integer(QWidget* parent, const IntegerRequest& request)
{
    if (const IntegerHandler handler = currentHandler(g_integerHandler)) {
        const std::optional<int> answer = handler(request);
        if (!answer)
            return std::nullopt;
        // With a range of 1 to 255 an answer of 300 becomes 255. std::clamp requires minimum not
        // to exceed maximum.
        return std::clamp(*answer, request.minimum, request.maximum);
    }
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        appendLine(logPath, QStringLiteral("integer\t%1\n").arg(flat(request.label)));
        return std::nullopt;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    dialog.setInputMode(QInputDialog::IntInput);
    // The range comes before the value: the dialog starts with 0 to 99 and would cut a value of
    // 200 to 99.
    dialog.setIntRange(request.minimum, request.maximum);
    dialog.setIntStep(request.step);
    dialog.setIntValue(request.value);
    keepTitleWhole(dialog);
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
}

void setDialogHandler(DialogHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_dialogHandler = std::move(handler);
}

// A logged dialog ("dialog", its window title) is rejected.
int exec(QDialog& dialog)
{
    // The handler stands in for the whole modal run: the dialog is passed to it unshown, and its
    // return value becomes the dialog's result.
    if (const DialogHandler handler = currentHandler(g_dialogHandler))
        return handler(dialog);
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        appendLine(logPath, QStringLiteral("dialog\t%1\n").arg(flat(dialog.windowTitle())));
        return QDialog::Rejected;
    }
    keepTitleWhole(dialog);
    return runModal(dialog);
}

void setUrlHandler(UrlHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    g_urlHandler = std::move(handler);
}

bool openUrl(const QUrl& url)
{
    if (const UrlHandler handler = currentHandler(g_urlHandler))
        return handler(url);
    const QString logPath = qEnvironmentVariable("VX_PROMPT_LOG");
    if (!logPath.isEmpty()) {
        appendLine(logPath, QStringLiteral("url\t%1\n").arg(url.toString()));
        // Unlike the other logged prompts this reports success, so the caller goes on as if the
        // address had opened.
        return true;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace Prompt
