// Where file dialogs start: the user's documents, pictures, videos or downloads
// folder as the request asks, never the application's own (build) folder or the
// working folder; a folder the request names and that exists is kept, with the
// file name it proposes.
#include "ui/kit/prompt.h"
#include "ui/kit/prompt_new_file.h"
#include "ui/kit/prompt_start_folder.h"

#include "tests/app/app_test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString place(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

} // namespace

TEST(PromptStartFolder, DialogsStartInTheUsersFolderAsTheSeamLogShows)
{
    vxtest::AppTestEnv env;
    for (auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation,
             QStandardPaths::MoviesLocation, QStandardPaths::DownloadLocation})
        ASSERT_TRUE(QDir().mkpath(place(location)));
    const QString own = QCoreApplication::applicationDirPath();
    const QString elsewhere = env.folder("chosen");
    const QString documents = place(QStandardPaths::DocumentsLocation);
    const QString pictures = place(QStandardPaths::PicturesLocation);

    using L = QStandardPaths;
    const struct {
        FileRequest::Kind kind;
        QString directory;
        QStandardPaths::StandardLocation place;
        QString expected;
    } cases[] = {
        {FileRequest::Save, QString(), L::DocumentsLocation, documents},
        {FileRequest::Open, QStringLiteral("."), L::DocumentsLocation, documents},
        {FileRequest::Save, QStringLiteral("camera-System.txt"), L::DocumentsLocation,
            documents + QStringLiteral("/camera-System.txt")},
        {FileRequest::Save, own, L::DocumentsLocation, documents},
        {FileRequest::Save, own + QStringLiteral("/backup.bin"), L::DocumentsLocation,
            documents + QStringLiteral("/backup.bin")},
        {FileRequest::Open, own, L::DownloadLocation, place(L::DownloadLocation)},
        {FileRequest::Save, QStringLiteral("/nonexistent-vx/shot.jpg"), L::PicturesLocation,
            pictures + QStringLiteral("/shot.jpg")},
        {FileRequest::Folder, QString(), L::MoviesLocation, place(L::MoviesLocation)},
        {FileRequest::Folder, own, L::PicturesLocation, pictures},
        {FileRequest::Folder, elsewhere, L::MoviesLocation, elsewhere},
        {FileRequest::Save, elsewhere + QStringLiteral("/clip.mkv"), L::MoviesLocation,
            elsewhere + QStringLiteral("/clip.mkv")},
    };

    // The seam settles every request for the documents folder; a caller that wants
    // another place settles it first, and the seam keeps what it settled.
    const QString log = env.root() + QStringLiteral("/prompts.log");
    qputenv("VX_PROMPT_LOG", log.toUtf8());
    for (const auto& c : cases) {
        const QString settled = Prompt::startFolder(c.place, c.directory, c.kind);
        EXPECT_EQ(settled, c.expected) << c.directory.toStdString();
        FileRequest request;
        request.kind = c.kind;
        request.caption = QStringLiteral("Pick");
        request.directory = c.place == L::DocumentsLocation ? c.directory : settled;
        EXPECT_TRUE(Prompt::fileName(nullptr, request).isEmpty());
    }
    qunsetenv("VX_PROMPT_LOG");

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (int i = 0; i < lines.size(); i++) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 4) << lines[i].toStdString();
        EXPECT_EQ(fields[0], QStringLiteral("file"));
        EXPECT_EQ(fields[2], QStringLiteral("Pick"));
        EXPECT_EQ(fields[3], cases[i].expected) << "case " << i;
    }
}

// A handler in the same process gets the request with its start folder settled,
// through both file prompts.
TEST(PromptStartFolder, HandlersGetTheSettledFolder)
{
    vxtest::AppTestEnv env;
    ASSERT_TRUE(QDir().mkpath(place(QStandardPaths::DocumentsLocation)));
    QStringList asked;
    Prompt::setFileHandler([&](const FileRequest& request) {
        asked << request.directory;
        return QString();
    });
    FileRequest request;
    request.kind = FileRequest::Save;
    request.directory = QCoreApplication::applicationDirPath() + QStringLiteral("/clip.mkv");
    Prompt::fileName(nullptr, request);
    Prompt::newFileName(nullptr, request);
    Prompt::setFileHandler(nullptr);
    const QString expected = place(QStandardPaths::DocumentsLocation) + QStringLiteral("/clip.mkv");
    EXPECT_EQ(asked, QStringList({expected, expected}));
}
