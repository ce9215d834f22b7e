/*
 * Pins a family of process launchers: a base that refuses, a Linux one that runs launcher.sh from
 * its application directory, and a wrapper that logs a request and forwards it. The Linux tests
 * write a real shell script into a temporary directory, let launchProcess() run it and then read
 * back the files it left there. The wrapper tests put a recording launcher behind the wrapper and
 * catch its log through Qt's process-wide message handler.
 */
#include "settings/linuxprivilegedprocesslauncher.h"
#include "settings/platformprivilegedprocesslauncher.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The space matters: the tests show that the command reaches the script as one argument and is not
// split into two.
const QString kCommand = QStringLiteral("/bin/sh ./launchcmd.sh");
const QString kDirectory = QStringLiteral("/opt/x");

TEST(PrivilegedProcessLauncher, BaseLauncherHasNoRightsAndRunsNothing)
{
    PrivilegedProcessLauncher launcher;
    EXPECT_FALSE(launcher.isPrivileged());
    EXPECT_FALSE(launcher.launchProcess(kCommand, kDirectory));
}

TEST(LinuxPrivilegedProcessLauncher, OnlyTheRealUserIdZeroIsPrivileged)
{
    LinuxPrivilegedProcessLauncher launcher;
    EXPECT_EQ(launcher.isPrivileged(), ::getuid() == 0);

    const struct {
        unsigned int uid;
        bool privileged;
    } cases[] = {{0, true}, {1, false}, {1000, false}, {65534, false}};
    for (const auto& c : cases) {
        // The lambda holds a reference to this pass's row, so the source is good for this pass
        // alone; a call to isPrivileged() after the loop would need a new source.
        launcher.setUserIdSource([&c] { return c.uid; });
        EXPECT_EQ(launcher.isPrivileged(), c.privileged) << "uid " << c.uid;
    }
}

// A launcher whose application directory is a temporary directory holding
// a stand-in "launcher.sh".
class LauncherScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_launcher.setApplicationDirectory(m_dir.path());
    }

    // A failed ASSERT in this helper returns from the helper, not from the calling test, so the
    // test goes on and fails again at the launch.
    void writeScript(const QByteArray& body)
    {
        QFile script(m_dir.filePath(QStringLiteral("launcher.sh")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body);
        // Closing flushes the buffered text and must come before the launch, since Linux can
        // refuse to execute a file that is still open for writing.
        script.close();
        // A newly created file has no execute bit, so it is granted here.
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup));
    }

    QTemporaryDir m_dir;
    LinuxPrivilegedProcessLauncher m_launcher;
};

TEST_F(LauncherScript, ScriptGetsExactlyTheTwoQuotedArgumentsInTheApplicationDirectory)
{
    // The script writes into its working directory, so the file appears only
    // when it runs in the application directory (not in the directory given).
    writeScript("printf '%s' \"$#\" > argc.txt\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > args.bin\n");

    EXPECT_TRUE(m_launcher.launchProcess(kCommand, kDirectory));

    QFile argc(m_dir.filePath(QStringLiteral("argc.txt")));
    ASSERT_TRUE(argc.open(QIODevice::ReadOnly));
    EXPECT_EQ(argc.readAll(), QByteArray("2"));
    QFile args(m_dir.filePath(QStringLiteral("args.bin")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The directory comes first, then the command, each as a quote, the text and a newline; the
    // script adds a NUL after each. That makes 9 + 25 = 34 bytes, which is also sizeof expected,
    // because the literal's own terminator stands for the last NUL. The size has to be passed, as
    // QByteArray would otherwise stop at the first NUL.
    static const char expected[] = "'/opt/x\n\0'/bin/sh ./launchcmd.sh\n";
    EXPECT_EQ(args.readAll(), QByteArray(expected, sizeof expected)); // with the closing NUL
}

TEST_F(LauncherScript, ShellCharactersInTheCommandReachTheScriptUnexpanded)
{
    writeScript("printf '%s' \"$2\" > command.txt\n");
    const QString command = QStringLiteral("x; touch injected $(touch injected2) `id` *");

    EXPECT_TRUE(m_launcher.launchProcess(command, kDirectory));

    QFile recorded(m_dir.filePath(QStringLiteral("command.txt")));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), QLatin1Char('\'') + command + QLatin1Char('\n'));
    // A shell that interpreted the semicolon or the $(...) in the application directory would have
    // created these files there.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("injected"))));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("injected2"))));
}

TEST_F(LauncherScript, ResultIsTrueOnlyForAScriptThatFinishesInTimeWithCodeZero)
{
    const struct {
        const char* name;
        const char* body; // nullptr: no script at all
        bool result;
    } cases[] = {
        {"missing script", nullptr, false},
        {"script exiting with 3", "exit 3\n", false},
        {"script killed by a signal", "kill -KILL $$\n", false},
        {"script outlasting the wait", "exec sleep 20\n", false},
        {"good script", "exit 0\n", true},
    };
    // The short wait keeps the sleeping row quick: 20 seconds of sleep is far beyond both the wait
    // and the 5000 ms bound below. That script uses exec, so the sleep replaces the shell and no
    // child process outlives it; "$$" in the signal row is the shell's own process id.
    m_launcher.setWaitTimeout(500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one directory, so the previous script has to go; otherwise the result of
        // the row without a script would depend on its place in the table.
        QFile::remove(m_dir.filePath(QStringLiteral("launcher.sh")));
        if (c.body)
            writeScript(c.body);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(m_launcher.launchProcess(kCommand, kDirectory), c.result);
        EXPECT_LT(timer.elapsed(), 5000) << "a slow script is stopped after the wait";
    }
}

// Records what the wrapper hands on.
class RecordingLauncher : public PrivilegedProcessLauncher
{
public:
    bool isPrivileged() override { return privileged; }
    bool launchProcess(const QString& command, const QString& directory) override
    {
        // Both arguments go into one string, such as "/bin/sh ./launchcmd.sh|/opt/x", so a single
        // list comparison checks values, order and number of calls.
        calls << command + QLatin1Char('|') + directory;
        return result;
    }

    bool privileged = false;
    bool result = false;
    QStringList calls;
};

// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList g_messages;

// The type and context are dropped, so the test pins the text of a message but not its severity.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

TEST(PlatformPrivilegedProcessLauncher, ForwardsToThePlatformLauncherAndLogsTheRequest)
{
    // The wrapper gets the address of a stack object, so it must not delete it. Declared first,
    // the recorder is destroyed after the wrapper.
    RecordingLauncher platform;
    PlatformPrivilegedProcessLauncher wrapper(&platform);

    for (const bool answer : {false, true}) {
        platform.privileged = answer;
        platform.result = answer;
        EXPECT_EQ(wrapper.isPrivileged(), answer);

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        const bool launched = wrapper.launchProcess(kCommand, kDirectory);
        // The handler applies to the whole process, so the previous one is put back before the
        // checks; later messages then go their usual way again.
        qInstallMessageHandler(previous);

        EXPECT_EQ(launched, answer);
        EXPECT_EQ(g_messages,
                  QStringList{QStringLiteral("launching: [\"/bin/sh ./launchcmd.sh\"] at [\"/opt/x\"]\n")});
    }
    // One entry for each pass: the request is forwarded whether the platform launcher answers
    // false or true.
    EXPECT_EQ(platform.calls, (QStringList{kCommand + QStringLiteral("|/opt/x"), kCommand + QStringLiteral("|/opt/x")}));
}

TEST(PlatformPrivilegedProcessLauncher, InstanceWrapsTheLinuxLauncher)
{
    PlatformPrivilegedProcessLauncher* const launcher = PlatformPrivilegedProcessLauncher::instance();
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher, PlatformPrivilegedProcessLauncher::instance());
    EXPECT_EQ(launcher->isPrivileged(), ::getuid() == 0);
}

} // namespace
