/*
 * Answers where files live by choosing between a process-wide test root and the platform source.
 * Each path method fetches the root through pathRoot(); an empty root selects the platform's
 * answer, or Qt's temporary location, and any other root gives a path at or below it. The root is
 * static, so it affects every instance, and one mutex guards its reads and writes.
 */
#include "settings/environmentsettingssource.h"

#include "settings/platformsettingssource.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUuid>

namespace {

// A function-local static is built on first use, so the order in which other files' statics are
// initialised does not matter.
QMutex& pathRootMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& pathRootStorage()
{
    static QString root;
    return root;
}

} // namespace

EnvironmentSettingsSource::EnvironmentSettingsSource(QObject* parent, PlatformSettingsSource* platform)
    : QObject(parent)
    , m_platform(platform ? platform : PlatformSettingsSource::instance())
{
}

EnvironmentSettingsSource::~EnvironmentSettingsSource()
{
    qDebug() << "The environment settings source is going to be destroyed";
}

EnvironmentSettingsSource* EnvironmentSettingsSource::instance()
{
    // The application object must exist before the first call, or the source gets no parent.
    static EnvironmentSettingsSource* const source =
        new EnvironmentSettingsSource(QCoreApplication::instance());
    return source;
}

void EnvironmentSettingsSource::setPathRootForTesting(const QString& root)
{
    QMutexLocker lock(&pathRootMutex());
    pathRootStorage() = root;
}

void EnvironmentSettingsSource::clearPathRootForTesting()
{
    // The setter takes the lock itself; QMutex is not recursive, so locking here as well would
    // deadlock.
    setPathRootForTesting(QString());
}

QString EnvironmentSettingsSource::pathRoot()
{
    // The returned copy is made while the lock is held.
    QMutexLocker lock(&pathRootMutex());
    return pathRootStorage();
}

QString EnvironmentSettingsSource::globalSettingsPath() const
{
    // One local copy serves both the test and the result, so a switch of the root in between
    // cannot mix the two.
    const QString root = pathRoot();
    return root.isEmpty() ? m_platform->globalSettingsPath() : root;
}

QString EnvironmentSettingsSource::localSettingsPath() const
{
    const QString root = pathRoot();
    return root.isEmpty() ? m_platform->localSettingsPath() : root + QStringLiteral("/accounts");
}

QString EnvironmentSettingsSource::defaultDatabasePath() const
{
    const QString root = pathRoot();
    return root.isEmpty() ? m_platform->defaultDatabasePath() : root + QStringLiteral("/database");
}

QString EnvironmentSettingsSource::tempDirPath() const
{
    const QString root = pathRoot();
    return root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : root;
}

QString EnvironmentSettingsSource::tempFilePath() const
{
    QString name = QUuid::createUuid().toString();
    name.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    // Calls the virtual tempDirPath(), so an override of it moves the temporary files too.
    return tempDirPath() + QLatin1Char('/') + name + QStringLiteral(".tmp");
}

QString EnvironmentSettingsSource::defaultLogPath() const
{
    const QString root = pathRoot();
    return root.isEmpty() ? m_platform->defaultLogPath() : root;
}

QString EnvironmentSettingsSource::accountDataPath() const
{
    const QString root = pathRoot();
    return root.isEmpty() ? m_platform->accountDataPath() : root + QStringLiteral("/own");
}
