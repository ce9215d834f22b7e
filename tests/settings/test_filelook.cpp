/*
 * Checks on real files in a temporary folder that a look at a path tells present, absent and
 * unknown apart, and that the calls which claim a name, fill it, drop it and write bytes answer
 * with the right errno. Tests act through FileLook or FilePlacement, then compare the returned
 * code and what is left on disk. Failures come from a callback that receives a step's name and
 * answers 0 to let it run or an errno to make it fail. In the claim tests order matters: claimName
 * fills in an identity, and later calls at that name are checked against it.
 */
#include "settings/filelook.h"
#include "settings/fileplacement.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Creates the file or replaces its old content. An empty array leaves an empty file and still
// gives true, which the swapped-claim test relies on.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a marker text, so a missing file never compares equal to an
// empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Each test runs on its own fixture object and so in its own folder, which is deleted with its
// contents when the object goes.
class FileLookTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running. The name "gone" is never created,
    // so "dangling" stays a link to nothing; the five bytes of "file" are the size checked later.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(writeFile(path("file"), "bytes"));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
        ASSERT_TRUE(QFile::link(path("file"), path("link")));
        ASSERT_TRUE(QFile::link(path("gone"), path("dangling")));
    }

    // Gives an absolute path, so the AT_FDCWD passed along with it below has no influence on where
    // the name is looked up.
    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
};

TEST_F(FileLookTest, TellsWhatIsThereFromNothingThere)
{
    using Outcome = FileLook::Outcome;
    using Links = FileLook::Links;
    // Each row pairs a name and a link mode with the full expected answer. The same link gives
    // two: followed, "dangling" is absent with ENOENT because its target is gone; kept, it is
    // present as a link with error 0.
    const struct {
        const char* name;
        Links links;
        Outcome outcome;
        bool directory;
        bool symLink;
        int error;
    } cases[] = {
        {"file", Links::Follow, Outcome::Present, false, false, 0},
        {"folder", Links::Follow, Outcome::Present, true, false, 0},
        {"link", Links::Follow, Outcome::Present, false, false, 0},
        {"link", Links::Keep, Outcome::Present, false, true, 0},
        {"dangling", Links::Follow, Outcome::Absent, false, false, ENOENT},
        {"dangling", Links::Keep, Outcome::Present, false, true, 0},
        {"missing", Links::Follow, Outcome::Absent, false, false, ENOENT},
        // A file where a folder is expected on the way: nothing can be below it.
        {"file/below", Links::Follow, Outcome::Absent, false, false, ENOTDIR},
        {"missing/below", Links::Keep, Outcome::Absent, false, false, ENOENT},
    };
    for (const auto& c : cases) {
        const FileLook look = FileLook::at(path(c.name), c.links);
        const QString label = QString::fromLatin1(c.name) + (c.links == Links::Keep ? " (lstat)" : " (stat)");
        EXPECT_EQ(look.outcome(), c.outcome) << label.toStdString();
        EXPECT_EQ(look.isDirectory(), c.directory) << label.toStdString();
        EXPECT_EQ(look.isSymLink(), c.symLink) << label.toStdString();
        EXPECT_EQ(look.error(), c.error) << label.toStdString();
        // The reason text must be empty exactly when the error is 0, so the absent rows have to
        // carry one too.
        EXPECT_EQ(look.reason().isEmpty(), c.error == 0) << label.toStdString();
    }
    EXPECT_EQ(FileLook::at(path("file")).size(), 5);
    EXPECT_TRUE(FileLook::at(path("file")).isRegularFile());
}

TEST_F(FileLookTest, AFailedLookIsNeverAbsent)
{
    for (const int error : {EIO, EACCES, ELOOP, ENAMETOOLONG, EOVERFLOW, ENOMEM}) {
        // One name exists and the other does not, yet both must come out unknown: the failed call
        // decides, not what is really on disk.
        for (const char* name : {"file", "missing"}) {
            // Starts as null so that the comparison below fails if the callback was never asked.
            const char* asked = nullptr;
            const FileLook look = FileLook::at(path(name), FileLook::Links::Keep, [&](const char* call) {
                asked = call;
                return error;
            });
            EXPECT_STREQ(asked, "lstat");
            EXPECT_TRUE(look.unknown()) << name << " " << std::strerror(error);
            EXPECT_FALSE(look.absent());
            EXPECT_FALSE(look.present());
            EXPECT_EQ(look.error(), error);
            EXPECT_EQ(look.reason(), QString::fromLocal8Bit(std::strerror(error)));
            // The owner falls back to 0 after a failed look. That is also root's user id, so the
            // number means something only when the look is present.
            EXPECT_EQ(look.owner(), 0u);
        }
    }
}

TEST_F(FileLookTest, AClaimedNameTakesOnlyItsOwnFile)
{
    ASSERT_TRUE(writeFile(path("new"), "new bytes"));
    using Identity = FilePlacement::Identity;

    // A name that anything has, a link included, cannot be claimed.
    for (const char* taken : { "file", "link", "dangling", "folder" })
        EXPECT_EQ(FilePlacement::claimName(AT_FDCWD, path(taken), 0600), EEXIST) << taken;
    EXPECT_EQ(readFile(path("file")), "bytes");
    // Claiming "dangling" must not create the link's target, as an open that follows links could.
    EXPECT_FALSE(QFile::exists(path("gone")));
    EXPECT_EQ(FilePlacement::claimName(AT_FDCWD, path("free"), 0600, nullptr,
                                       [](const char*) { return EIO; }),
              EIO);
    // The refused claim must leave no file behind; the real claim of the same name just below
    // depends on that.
    EXPECT_TRUE(FileLook::at(path("free")).absent());

    Identity claim;
    ASSERT_EQ(FilePlacement::claimName(AT_FDCWD, path("free"), 0600, &claim), 0);
    EXPECT_FALSE(claim.isNull());
    EXPECT_EQ(FileLook::at(path("free")).size(), 0);

    // Over anything but the empty claim itself nothing moves.
    EXPECT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("new"), path("file"), claim), EEXIST);
    // Without an identity the target must still be an empty file: "file" holds five bytes and
    // "dangling" is a link, so both are refused.
    EXPECT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("new"), path("file")), EEXIST);
    EXPECT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("new"), path("dangling")), EEXIST);
    EXPECT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("new"), path("unclaimed")), ENOENT);
    EXPECT_TRUE(FileLook::at(path("unclaimed")).absent());
    // "free" is empty here, so only the wrong identity can cause this refusal.
    EXPECT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("new"), path("free"), Identity { 1, 1 }), EEXIST);
    EXPECT_EQ(readFile(path("new")), "new bytes");
    // qstrcmp gives 0 for equal strings, so this answers EIO for "rename" and 0 for other steps.
    // The claim has to survive the failure, since the next call uses it again.
    EXPECT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("new"), path("free"), claim,
                                          [](const char* call) { return qstrcmp(call, "rename") ? 0 : EIO; }),
              EIO);

    ASSERT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("new"), path("free"), claim), 0);
    EXPECT_EQ(readFile(path("free")), "new bytes");
    EXPECT_TRUE(FileLook::at(path("new")).absent());
    // The placed file is no claim any more: it is neither replaced nor dropped.
    ASSERT_TRUE(writeFile(path("other"), "other bytes"));
    EXPECT_EQ(FilePlacement::putOverClaim(AT_FDCWD, path("other"), path("free")), EEXIST);
    EXPECT_EQ(FilePlacement::dropClaim(AT_FDCWD, path("free")), EEXIST);
    EXPECT_EQ(readFile(path("free")), "new bytes");
}

TEST_F(FileLookTest, ADroppedClaimTakesNothingElse)
{
    // Relative to a folder's descriptor, as the *at(2) calls are.
    const int folder = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    FilePlacement::Identity claim;
    ASSERT_EQ(FilePlacement::claimName(folder, QStringLiteral("claimed"), 0600, &claim), 0);
    // Only the removal is refused, so the claimed file stays and the same identity can drop it on
    // the next try.
    EXPECT_EQ(FilePlacement::dropClaim(folder, QStringLiteral("claimed"), claim,
                                       [](const char* call) { return qstrcmp(call, "remove") ? 0 : EACCES; }),
              EACCES);
    EXPECT_TRUE(FileLook::at(path("claimed")).present());
    EXPECT_EQ(FilePlacement::dropClaim(folder, QStringLiteral("claimed"), claim), 0);
    EXPECT_TRUE(FileLook::at(path("claimed")).absent());
    // Dropping a claim that is already gone counts as success, so a cleanup may be repeated.
    EXPECT_EQ(FilePlacement::dropClaim(folder, QStringLiteral("claimed"), claim), 0);

    // An empty file that another put at the name after the claim stays.
    ASSERT_EQ(FilePlacement::claimName(folder, QStringLiteral("swapped"), 0600, &claim), 0);
    // Written while the claimed file still exists, so the two cannot share an inode number. Both
    // are empty, which leaves identity as the only difference.
    ASSERT_TRUE(writeFile(path("stranger"), ""));
    ASSERT_EQ(::rename(QFile::encodeName(path("stranger")).constData(),
                       QFile::encodeName(path("swapped")).constData()),
              0);
    EXPECT_EQ(FilePlacement::dropClaim(folder, QStringLiteral("swapped"), claim), EEXIST);
    EXPECT_TRUE(FileLook::at(path("swapped")).present());
    EXPECT_EQ(FilePlacement::syncFolder(folder), 0);
    ::close(folder);
}

TEST_F(FileLookTest, AWholeWriteStopsAtTheFirstFailedStep)
{
    const QByteArray bytes(100000, 'x');
    const struct {
        const char* failing;
        int error;
        QByteArray left;
    } cases[] = {
        { "", 0, bytes },
        // A refused write leaves the file as it was; a refused flush after
        // the bytes went out is still a failure.
        { "write", ENOSPC, QByteArray() },
        { "sync", EIO, bytes },
    };
    for (const auto& c : cases) {
        const QString target = path("whole");
        // The previous row left its file here, and O_EXCL would refuse to open the name again.
        QFile::remove(target);
        const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        QStringList asked;
        const int error = FilePlacement::writeWhole(fd, bytes, [&](const char* call) {
            asked << QLatin1String(call);
            return qstrcmp(call, c.failing) == 0 ? c.error : 0;
        });
        ::close(fd);
        EXPECT_EQ(error, c.error) << c.failing;
        EXPECT_EQ(readFile(target), c.left) << c.failing;
        EXPECT_EQ(asked.first(), QStringLiteral("write")) << c.failing;
    }
    // A file opened for reading only takes no bytes: the system's reason.
    const int fd = ::open(QFile::encodeName(path("file")).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // No callback is passed, so EBADF comes from the real write on a read-only descriptor.
    EXPECT_EQ(FilePlacement::writeWhole(fd, bytes), EBADF);
    ::close(fd);
    EXPECT_EQ(FilePlacement::syncFolder(m_dir.path()), 0);
    EXPECT_EQ(FilePlacement::syncFolder(path("missing")), ENOENT);
}

// A write in steps puts every byte of a record several steps long on disk,
// answers after each of its calls (so a caller sees a slow write progress),
// asks the fault seam before each step, and stops when the answer says the
// bytes are needed no more, or at the first refused step.
TEST_F(FileLookTest, AWriteInStepsAnswersAfterEveryCallAndStopsWhenAsked)
{
    // Three full steps and 123 bytes more, so the last step is a short one and four are needed.
    QByteArray bytes(int(3 * FilePlacement::StepBytes + 123), Qt::Uninitialized);
    // The cast keeps the low byte: 36 gives 252, 37 gives 259 and so 3. The varied bytes let the
    // comparison notice lost or shifted data.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const struct {
        const char* name;
        // Answers true this many times, then false (-1: always true).
        int answers;
        const char* failing;
        int error;
        // Bytes on disk afterwards (-1: all).
        qint64 left;
    } cases[] = {
        { "whole", -1, "", 0, -1 },
        { "stoppedAfterTheFirstStep", 1, "", ECANCELED, FilePlacement::StepBytes },
        { "refusedWrite", -1, "write", ENOSPC, 0 },
        { "refusedSync", -1, "sync", EIO, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path("steps");
        QFile::remove(target);
        const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        int writes = 0;
        int answered = 0;
        const int error = FilePlacement::writeWholeInSteps(
            fd, bytes,
            [&](const char* call) {
                writes += qstrcmp(call, "write") == 0 ? 1 : 0;
                return qstrcmp(call, c.failing) == 0 ? c.error : 0;
            },
            [&] {
                ++answered;
                // With answers at 1 the first call gives 1 <= 1, true, and the second 2 <= 1,
                // false. The write then ends with ECANCELED and exactly one step on disk.
                return c.answers < 0 || answered <= c.answers;
            });
        ::close(fd);
        EXPECT_EQ(error, c.error);
        const QByteArray left = readFile(target);
        EXPECT_EQ(left, c.left < 0 ? bytes : bytes.left(int(c.left)));
        // Only the "whole" row gets here; the stopped and refused rows end early or with an error,
        // so their counts are not checked.
        if (c.answers < 0 && c.error == 0) {
            EXPECT_EQ(writes, 4) << "one write step to each MiB begun";
            // Each step's write, its flush and the wait for the one before,
            // and the final fsync.
            EXPECT_GE(answered, 4 + 3 + 1);
        }
    }
}

} // namespace
