// Where the window's file dialogs start: a folder of waiting files that the
// open dialogs were pointed to never becomes the save dialogs' folder.

#include "app/filedialogfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Kind = FileDialogFolders::Kind;

// One FileDialogFolders object lives through the whole table, so each step starts from what the
// steps before it left. Moving or removing a row changes what the later rows must expect.
TEST(FileDialogFolders, AFileChosenAmongWaitingFilesKeepsTheSaveDialogsWhereTheyWere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString usual = dir.filePath(QStringLiteral("records"));
    const QString waiting = dir.filePath(QStringLiteral("database/unsaved/user"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString below = dir.filePath(QStringLiteral("database/unsaved/other"));
    for (const QString& folder : { usual, waiting, elsewhere, below })
        ASSERT_TRUE(QDir().mkpath(folder));
    // The same waiting folder reached through a link.
    const QString linked = dir.filePath(QStringLiteral("link"));
    // The link is a second path to the same directory. A plain comparison of path strings would
    // take it for a new folder, and the fourth step would then move the save folder to "link".
    ASSERT_EQ(::symlink(QFile::encodeName(waiting).constData(), QFile::encodeName(linked).constData()), 0);

    struct Step {
        const char* what;
        const char* pointTo;   // "": no pointing in this step
        const char* chosen;    // the file chosen, relative to the folder
        const char* openFolder;
        const char* saveFolder;
    };
    // Trace of the save folder: "records" after the first step, unchanged through four steps with
    // waiting files, "elsewhere" after c.iecg, and still "elsewhere" when d.iecg is chosen in the
    // folder pointed to earlier. None of the chosen files is created; only their folders exist.
    const Step steps[] = {
        { "a file saved in the usual folder", "", "records/a.iecg", "records", "records" },
        { "a notice points the open dialogs to the waiting files", "database/unsaved/user", "",
            "database/unsaved/user", "records" },
        { "a waiting file opened", "", "database/unsaved/user/2026-12-18_10-31-05.iecg",
            "database/unsaved/user", "records" },
        { "the same folder through a link", "", "link/2026-12-18_10-31-05_2.iecg", "link", "records" },
        { "a file of a folder below the pointed one", "database/unsaved", "database/unsaved/other/b.iecg",
            "database/unsaved/other", "records" },
        { "a file chosen elsewhere ends the pointing", "", "elsewhere/c.iecg", "elsewhere", "elsewhere" },
        { "the waiting folder stays one for the run", "", "database/unsaved/user/d.iecg", "database/unsaved/user",
            "elsewhere" },
    };
    FileDialogFolders folders;
    // With nothing remembered or pointed to, the home folder is the start.
    EXPECT_EQ(folders.folder(Kind::Record), QDir::homePath());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Pointing comes before remembering because the fifth step does both: its file counts as a
        // waiting one by lying below "database/unsaved".
        if (*step.pointTo)
            folders.pointOpenTo(Kind::Record, dir.filePath(QString::fromLatin1(step.pointTo)));
        if (*step.chosen)
            folders.remember(Kind::Record, dir.filePath(QString::fromLatin1(step.chosen)));
        // Both folders are checked after every step, since choosing a waiting file moves the open
        // folder alone.
        EXPECT_EQ(folders.openFolder(Kind::Record), dir.filePath(QString::fromLatin1(step.openFolder)));
        EXPECT_EQ(folders.folder(Kind::Record), dir.filePath(QString::fromLatin1(step.saveFolder)));
        // The other kinds are not pointed.
        EXPECT_EQ(folders.folder(Kind::PDF), QDir::homePath());
    }
    // A kind never pointed takes every folder.
    folders.remember(Kind::PDF, waiting + QStringLiteral("/r.pdf"));
    // The same path that is held back from the Record save dialogs is accepted here, so pointing
    // is kept per kind.
    EXPECT_EQ(folders.folder(Kind::PDF), waiting);
}

TEST(FileDialogFolders, WithoutAFileChosenTheSaveDialogsStartInTheHomeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileDialogFolders folders;
    folders.pointOpenTo(Kind::Record, dir.path());
    folders.remember(Kind::Record, dir.filePath(QStringLiteral("waiting.iecg")));
    EXPECT_EQ(folders.openFolder(Kind::Record), dir.path());
    EXPECT_EQ(folders.folder(Kind::Record), QDir::homePath());
    // An empty path takes the pointing back. The open dialogs then fall back to the home folder,
    // because waiting.iecg was never taken as the usual folder.
    folders.pointOpenTo(Kind::Record, QString());
    EXPECT_EQ(folders.openFolder(Kind::Record), QDir::homePath());
}

} // namespace
