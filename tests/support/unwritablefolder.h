#pragma once

// A folder that the saving account may not write to, holding files that it
// may write: a shared folder or a mounted medium as an ordinary user sees it.
// A save there cannot make a temporary file beside its target.
//
// Root may write anywhere, so when the tests run as root the saving is done
// with the file-system identity of an ordinary account (setfsuid, which
// changes only the calling thread and drops root's file-permission override
// while it lasts):
//
//   UnwritableFolder folder(tempDir.path());
//   ASSERT_TRUE(folder.addWritableFile("record.iecg", oldBytes));
//   const QString why = folder.lock();
//   if (!why.isEmpty()) GTEST_SKIP() << why;
//   {
//       const UnwritableFolder::SavingAccount account;
//       ... save into folder.filePath("record.iecg") ...
//   }

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

class UnwritableFolder
{
public:
    // While it lives, file access of the calling thread is checked as an
    // ordinary account ("nobody") when the process runs as root; otherwise
    // it changes nothing.
    class SavingAccount
    {
    public:
        SavingAccount()
        {
            if (geteuid() != 0)
                return;
            setfsgid(kNobody);
            setfsuid(kNobody);
            m_switched = true;
        }
        ~SavingAccount()
        {
            if (!m_switched)
                return;
            setfsuid(0);
            setfsgid(0);
        }
        SavingAccount(const SavingAccount&) = delete;
        SavingAccount& operator=(const SavingAccount&) = delete;

    private:
        bool m_switched = false;
    };

    // Makes the folder `name` below `parent` (a test's temporary folder,
    // opened for every account to pass through).
    explicit UnwritableFolder(const QString& parent, const QString& name = QStringLiteral("locked"))
        : m_path(parent + QLatin1Char('/') + name)
    {
        ::chmod(QFile::encodeName(parent).constData(), 0755);
        QDir().mkpath(m_path);
    }
    ~UnwritableFolder()
    {
        // Writable again, so the temporary folder can be removed.
        ::chmod(QFile::encodeName(m_path).constData(), 0755);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

    // A file that every account may write, made before the folder is locked.
    bool addWritableFile(const QString& name, const QByteArray& content) const
    {
        QFile file(filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        file.close();
        return ::chmod(QFile::encodeName(file.fileName()).constData(), 0666) == 0;
    }

    // Takes the folder's write permission away. Empty when the saving
    // account now cannot create a file there; otherwise the reason why the
    // situation could not be made (a test then skips with it).
    QString lock() const
    {
        if (::chmod(QFile::encodeName(m_path).constData(), 0555) != 0)
            return QStringLiteral("cannot take the write permission of %1 away").arg(m_path);
        const SavingAccount account;
        if (geteuid() == 0 && setfsuid(static_cast<uid_t>(-1)) != static_cast<int>(kNobody))
            return QStringLiteral("running as root without the right to act as another account "
                                  "(setfsuid), so no folder refuses a write");
        QFile probe(filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return QStringLiteral("the saving account may still create files in %1").arg(m_path);
        }
        return QString();
    }

private:
    static constexpr uid_t kNobody = 65534;

    QString m_path;
};
