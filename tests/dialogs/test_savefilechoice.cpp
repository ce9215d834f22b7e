// The question before a save replaces a file: asked about every name that is
// or may be taken, never about one that is free or a folder.

#include "dialogs/savefilechoice.h"
#include "settings/filelook.h"

#include "support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace {

// Each test gets a fresh folder with a plain file, a folder and three links: one to nothing, one
// to the folder and one to itself.
class SaveFileChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(path(QStringLiteral("old.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.pdf"))));
        link("nowhere.pdf", "dangling.pdf");
        link("folder.pdf", "tofolder.pdf");
        // The link points to itself, so a path that leads through it cannot be resolved and
        // looking at it fails.
        link("loop", "loop");
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    void link(const char* target, const char* name) const
    {
        // symlink() stores the target without checking it, which is what makes the dangling link
        // and the loop possible. A relative target is resolved from the link's own folder.
        ASSERT_EQ(::symlink(target, QFile::encodeName(path(QString::fromLatin1(name))).constData()), 0);
    }

    // Asks about the files, answering `yes`; the questions asked.
    QStringList asked(const QStringList& names, bool yes, bool* mayReplace,
                      const FileLook::FaultHook& fault = {}) const
    {
        // mayReplace() gets full paths, while the expected questions carry the bare file name:
        // "loop/new.pdf" is asked about as "new.pdf".
        QStringList files;
        for (const QString& name : names)
            files << path(name);
        QStringList questions;
        *mayReplace = SaveFileChoice::mayReplace(
            files,
            [&](const QString& text) {
                questions << text;
                return yes;
            },
            fault);
        return questions;
    }

    QTemporaryDir m_dir;
};

QString one(const QString& name)
{
    return QStringLiteral("Файл %1 уже существует. Заменить его?").arg(name);
}

TEST_F(SaveFileChoiceTest, AsksAboutEveryNameThatIsOrMayBeTaken)
{
    // The names belong to one save. However many are taken, at most one question is expected,
    // which lists the taken ones and leaves out the free ones.
    struct Case {
        const char* what;
        QStringList names;
        QStringList questions;
    };
    // Links are followed to find folders, so "tofolder.pdf" counts as a folder. A dangling link
    // still counts as taken, because the link itself holds the name.
    const Case cases[] = {
        { "a free name", { QStringLiteral("new.pdf") }, {} },
        { "a name through a plain file (nothing can be there)", { QStringLiteral("old.pdf/new.pdf") }, {} },
        { "an existing file", { QStringLiteral("old.pdf") }, { one(QStringLiteral("old.pdf")) } },
        { "a folder (its write fails and says so)", { QStringLiteral("folder.pdf") }, {} },
        { "a link to a folder", { QStringLiteral("tofolder.pdf") }, {} },
        { "a dangling link", { QStringLiteral("dangling.pdf") }, { one(QStringLiteral("dangling.pdf")) } },
        // The look fails (a loop of links on the way): the name may be
        // taken.
        { "a name that cannot be looked at", { QStringLiteral("loop/new.pdf") }, { one(QStringLiteral("new.pdf")) } },
        { "a pair, one taken", { QStringLiteral("rec.hea"), QStringLiteral("old.pdf") },
            { one(QStringLiteral("old.pdf")) } },
        { "a pair, both taken", { QStringLiteral("old.pdf"), QStringLiteral("loop/rec.dat") },
            { QStringLiteral("Файлы old.pdf, rec.dat уже существуют. Заменить их?") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool yes : { false, true }) {
            // Starts as the opposite of the answer, so a value that did not follow the answer
            // would show in the cases that ask.
            bool mayReplace = !yes;
            EXPECT_EQ(asked(c.names, yes, &mayReplace), c.questions);
            // With no question the save may go ahead whatever the answer would have been;
            // otherwise the answer decides.
            EXPECT_EQ(mayReplace, c.questions.isEmpty() || yes);
        }
    }
}

TEST_F(SaveFileChoiceTest, AFailedLookIsAskedAboutAndLoggedWithTheSystemsReason)
{
    for (const int error : { EIO, EACCES, ELOOP }) {
        SCOPED_TRACE(error);
        // Stands in for the system's look and fails with the given error for whatever path it is
        // asked about.
        const auto fault = [error](const char*) { return error; };
        // The free name and the folder raise no question in the test above. When the look fails,
        // what is really there cannot be known, so all three are asked about alike.
        for (const char* name : { "new.pdf", "old.pdf", "folder.pdf" }) {
            SCOPED_TRACE(name);
            // A new capture for each name, so the expected line must come from this look and not
            // from an earlier round.
            LogCapture log;
            bool mayReplace = true;
            EXPECT_EQ(asked({ QString::fromLatin1(name) }, false, &mayReplace, fault),
                QStringList { one(QString::fromLatin1(name)) });
            EXPECT_FALSE(mayReplace);
            // The log line gives the full path and the system's text for the error, while the
            // question shows the file name alone.
            EXPECT_TRUE(log.contains(QStringLiteral("cannot look at [%1]: %2; asking as if it were taken")
                                         .arg(path(QString::fromLatin1(name)),
                                             QString::fromLocal8Bit(std::strerror(error)))))
                << log.lines().join('\n').toStdString();
        }
    }
}

} // namespace
