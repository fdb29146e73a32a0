// Where file dialogs start: each kind of file where it lives (the snapshot and
// recording folder settings, the user's documents, downloads or home folder), then
// where a dialog of that kind was last answered, remembered in the settings. Never
// the application's own (build) folder or the working folder; a folder the request
// names and that exists is kept, with the file name it proposes.
#include "ui/kit/file_kind.h"
#include "ui/kit/prompt.h"
#include "ui/kit/prompt_new_file.h"

#include "app/app_settings.h"
#include "tests/app/app_test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString place(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

struct KindCase {
    FileKind files;
    FileRequest::Kind kind;
    QString expected; // the first start folder
};

} // namespace

// Every kind through the handler seam: the first request starts where its files
// live, the answer becomes the kind's folder (in the settings, so a later run finds
// it) and no other kind's.
TEST(FileKind, EachKindStartsWhereItsFilesLiveAndThenWhereItWasLastAnswered)
{
    vxtest::AppTestEnv env;
    using L = QStandardPaths;
    for (auto location : {L::DocumentsLocation, L::PicturesLocation, L::MoviesLocation, L::DownloadLocation})
        ASSERT_TRUE(QDir().mkpath(place(location)));
    const QString shots = env.folder(QStringLiteral("shots"));
    const QString recordings = env.folder(QStringLiteral("recordings"));
    saveSnapshotPath(shots);
    saveRecordPath(recordings);
    const QString documents = place(L::DocumentsLocation);
    const QString downloads = place(L::DownloadLocation);

    const KindCase cases[] = {
        {FileKind::Document, FileRequest::Open, documents},
        {FileKind::Snapshot, FileRequest::Save, shots},
        {FileKind::Recording, FileRequest::Save, recordings},
        {FileKind::Export, FileRequest::Save, documents},
        {FileKind::Model, FileRequest::Open, downloads},
        {FileKind::Firmware, FileRequest::Open, downloads},
        {FileKind::Backup, FileRequest::Save, documents},
        {FileKind::DeviceList, FileRequest::Open, documents},
        {FileKind::Layout, FileRequest::Save, documents},
        {FileKind::Program, FileRequest::Open, QDir::homePath()},
    };

    QString answer;
    QStringList started;
    Prompt::setFileHandler([&](const FileRequest& request) {
        started << request.directory;
        return answer;
    });
    auto ask = [](FileKind files, FileRequest::Kind kind) {
        FileRequest request;
        request.kind = kind;
        request.files = files;
        request.caption = QStringLiteral("Pick");
        return Prompt::fileName(nullptr, request);
    };
    int i = 0;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(i);
        started.clear();
        // A cancelled dialog remembers nothing.
        answer.clear();
        ask(c.files, c.kind);
        ask(c.files, c.kind);
        const QString chosen = env.folder(QStringLiteral("chosen-%1").arg(i));
        answer = chosen + QStringLiteral("/file.bin");
        EXPECT_EQ(ask(c.files, c.kind), answer);
        answer.clear();
        ask(c.files, c.kind);
        EXPECT_EQ(started, QStringList({c.expected, c.expected, c.expected, chosen}));
        i++;
    }
    // Each kind kept its own folder, stored with the application's settings.
    Prompt::setFileHandler(nullptr);
    QSettings().sync();
    for (i = 0; i < int(std::size(cases)); i++)
        EXPECT_EQ(Prompt::placeOf(cases[i].files, FileRequest::Open), env.folder(QStringLiteral("chosen-%1").arg(i)));
    EXPECT_EQ(QSettings().value(QStringLiteral("fileDialogs/snapshot")).toString(), env.folder(QStringLiteral("chosen-1")));

    // A folder request remembers the folder itself; a remembered folder that is gone
    // gives way to the kind's own place again.
    answer = env.folder(QStringLiteral("new-recordings"));
    Prompt::setFileHandler([&](const FileRequest&) { return answer; });
    FileRequest folder;
    folder.kind = FileRequest::Folder;
    folder.files = FileKind::Recording;
    Prompt::fileName(nullptr, folder);
    Prompt::setFileHandler(nullptr);
    EXPECT_EQ(Prompt::placeOf(FileKind::Recording, FileRequest::Open), answer);
    ASSERT_TRUE(QDir(answer).removeRecursively());
    EXPECT_EQ(Prompt::placeOf(FileKind::Recording, FileRequest::Open), recordings);
}

// A snapshot folder that is not there yet: a save makes it (as the console's own
// writer does), an open does not and starts in the pictures folder.
TEST(FileKind, ASaveMakesTheConfiguredFolder)
{
    vxtest::AppTestEnv env;
    ASSERT_TRUE(QDir().mkpath(place(QStandardPaths::PicturesLocation)));
    const QString shots = env.folder(QStringLiteral("data")) + QStringLiteral("/shots");
    saveSnapshotPath(shots);
    EXPECT_EQ(Prompt::placeOf(FileKind::Snapshot, FileRequest::Open), place(QStandardPaths::PicturesLocation));
    EXPECT_FALSE(QFileInfo::exists(shots));
    EXPECT_EQ(Prompt::startFolder(FileKind::Snapshot, QStringLiteral("shot.jpg"), FileRequest::Save),
        shots + QStringLiteral("/shot.jpg"));
    EXPECT_TRUE(QFileInfo(shots).isDir());
}

TEST(FileKind, DialogsNeverStartInTheWorkingOrApplicationFolderAsTheSeamLogShows)
{
    vxtest::AppTestEnv env;
    for (auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation,
             QStandardPaths::MoviesLocation, QStandardPaths::DownloadLocation})
        ASSERT_TRUE(QDir().mkpath(place(location)));
    const QString own = QCoreApplication::applicationDirPath();
    const QString elsewhere = env.folder(QStringLiteral("chosen"));
    const QString documents = place(QStandardPaths::DocumentsLocation);
    const QString pictures = place(QStandardPaths::PicturesLocation);
    // The configured snapshot folder beside the executable is no place to start.
    saveSnapshotPath(own);

    const struct {
        FileRequest::Kind kind;
        QString directory;
        FileKind files;
        QString expected;
    } cases[] = {
        {FileRequest::Save, QString(), FileKind::Document, documents},
        {FileRequest::Open, QStringLiteral("."), FileKind::Document, documents},
        {FileRequest::Save, QStringLiteral("camera-System.txt"), FileKind::Export,
            documents + QStringLiteral("/camera-System.txt")},
        {FileRequest::Save, own, FileKind::Backup, documents},
        {FileRequest::Save, own + QStringLiteral("/backup.bin"), FileKind::Backup,
            documents + QStringLiteral("/backup.bin")},
        {FileRequest::Open, own, FileKind::Firmware, place(QStandardPaths::DownloadLocation)},
        {FileRequest::Save, QStringLiteral("/nonexistent-vx/shot.jpg"), FileKind::Snapshot,
            pictures + QStringLiteral("/shot.jpg")},
        {FileRequest::Folder, QString(), FileKind::Snapshot, pictures},
        {FileRequest::Folder, own, FileKind::Snapshot, pictures},
        {FileRequest::Folder, elsewhere, FileKind::Recording, elsewhere},
        {FileRequest::Save, elsewhere + QStringLiteral("/clip.mkv"), FileKind::Recording,
            elsewhere + QStringLiteral("/clip.mkv")},
    };

    // Logged prompts are cancelled: nothing is remembered between the rows.
    const QString log = env.root() + QStringLiteral("/prompts.log");
    qputenv("VX_PROMPT_LOG", log.toUtf8());
    for (const auto& c : cases) {
        EXPECT_EQ(Prompt::startFolder(c.files, c.directory, c.kind), c.expected) << c.directory.toStdString();
        FileRequest request;
        request.kind = c.kind;
        request.files = c.files;
        request.caption = QStringLiteral("Pick");
        request.directory = c.directory;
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
TEST(FileKind, HandlersGetTheSettledFolder)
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
