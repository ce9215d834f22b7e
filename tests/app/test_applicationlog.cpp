/*
 * Tests the log's message handler through qDebug and qWarning, with buffers in place of standard
 * output and error. The fixture roots the settings paths in a temporary folder, so the default log
 * file lands there. Each test installs outputs, logs, and uninstalls before it compares what
 * arrived.
 */
#include "app/applicationlog.h"

#include "settings/environmentsettingssource.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class ApplicationLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = std::make_unique<EnvironmentSettingsSource::ScopedPathRoot>(m_dir.path());
        ASSERT_TRUE(m_output.open(QIODevice::WriteOnly));
        ASSERT_TRUE(m_error.open(QIODevice::WriteOnly));
    }
    // Runs after a failed ASSERT too, so the handler is gone before the fixture's buffers are
    // destroyed.
    void TearDown() override { ApplicationLog::uninstall(); }

    QString logPath() const { return m_dir.path() + QStringLiteral("/nelvoecgviewer-application.log"); }
    QByteArray logText() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before m_root, so the path root is lifted before the folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<EnvironmentSettingsSource::ScopedPathRoot> m_root;
    QBuffer m_output;
    QBuffer m_error;
};

TEST_F(ApplicationLogTest, EachOpeningAppendsAndNoOpeningMakesNoFile)
{
    EXPECT_EQ(ApplicationLog::defaultFilePath(), QDir::toNativeSeparators(logPath()));
    qDebug("before any opening\n");
    EXPECT_FALSE(QFile::exists(logPath()));

    ASSERT_TRUE(ApplicationLog::install(ApplicationLog::defaultFilePath(), &m_output, &m_error));
    qDebug("first run, line 1\n");
    qWarning("first run, line 2\n");
    ApplicationLog::uninstall();
    // Opens the same path again: an opening that truncated the file would lose the first run's two
    // lines.
    ASSERT_TRUE(ApplicationLog::install(ApplicationLog::defaultFilePath(), &m_output, &m_error));
    // QDebug puts a space after each item and drops the last one, hence the space before the line
    // end in the expected text.
    qDebug() << "second run:" << 3 << "\n";
    ApplicationLog::uninstall();

    // Unchanged: no level, time or line end of the handler's own.
    const QByteArray expected = "first run, line 1\nfirst run, line 2\nsecond run: 3 \n";
    EXPECT_EQ(logText(), expected);
    EXPECT_EQ(m_output.data(), expected);
    EXPECT_TRUE(m_error.data().isEmpty());
}

TEST_F(ApplicationLogTest, MessagesOfManyThreadsArriveWholeAndInTheSameOrderInBothOutputs)
{
    QBuffer file;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ApplicationLog::installOutputs(&file, &m_output);
    constexpr int kThreads = 4;
    constexpr int kMessages = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kMessages; ++i)
                qDebug("thread %d message %d of the run\n", t, i);
        });
    }
    // All threads must finish before the uninstall, or late messages would miss both buffers.
    for (std::thread& thread : threads)
        thread.join();
    ApplicationLog::uninstall();

    EXPECT_EQ(file.data(), m_output.data());
    const QList<QByteArray> lines = file.data().split('\n');
    // Splitting leaves an empty piece after the final line end, so 40000 messages give 40001
    // pieces.
    ASSERT_EQ(lines.size(), kThreads * kMessages + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    const QRegularExpression whole(QStringLiteral("^thread (\\d) message (\\d+) of the run$"));
    // The number due next from each thread: lines of different threads may interleave, but each
    // thread's own must run 0, 1, 2 and so on.
    int next[kThreads] = {};
    for (int n = 0; n < kThreads * kMessages; ++n) {
        const QRegularExpressionMatch match = whole.match(QString::fromLatin1(lines.at(n)));
        ASSERT_TRUE(match.hasMatch()) << lines.at(n).toStdString();
        const int thread = match.captured(1).toInt();
        ASSERT_LT(thread, kThreads);
        ASSERT_EQ(match.captured(2).toInt(), next[thread]++) << "thread " << thread;
    }
}

TEST_F(ApplicationLogTest, AFileThatDoesNotOpenIsReportedOnceAndStandardOutputGetsEverything)
{
    // A folder cannot be opened as a file for writing, which makes the opening fail.
    EXPECT_FALSE(ApplicationLog::install(m_dir.path(), &m_output, &m_error));
    for (int i = 0; i < 3; ++i)
        qDebug("message %d\n", i);
    ApplicationLog::uninstall();

    EXPECT_EQ(m_output.data(), QByteArray("message 0\nmessage 1\nmessage 2\n"));
    const QByteArray error = m_error.data();
    // One line end after three messages shows the failure is not reported again for each message.
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.endsWith('\n'));
    EXPECT_TRUE(error.contains(m_dir.path().toLocal8Bit()));
}

} // namespace
