#pragma once

#include <QObject>
#include <QString>

class PlatformSettingsSource;

// The facade that the rest of the program asks where its files live. The
// platform-dependent questions go to one PlatformSettingsSource; the temporary
// location and temporary file names are answered here. No call creates a
// directory or a file.
//
// ---------------------------------------------------------------------------
// Test seam: directing every path into a temporary directory
// ---------------------------------------------------------------------------
// Code under test reaches the paths through EnvironmentSettingsSource::instance().
// A test points all of them below a directory of its own with
//
//     QTemporaryDir dir;
//     EnvironmentSettingsSource::ScopedPathRoot root(dir.path());
//
// While the ScopedPathRoot lives, instance() answers:
//     globalSettingsPath()   -> root               ("settings.json" goes here)
//     localSettingsPath()    -> root + "/accounts" (one directory per account)
//     defaultDatabasePath()  -> root + "/database"
//     defaultLogPath()       -> root
//     tempDirPath()          -> root               (so tempFilePath() is below root too)
//     accountDataPath()      -> root + "/own"    (the running account's own data)
// and its destructor restores the platform's answers. The same is available as
// setPathRootForTesting(root) / clearPathRootForTesting(). Set the root before
// starting threads that read paths; the switch itself is guarded, so a reader
// on another thread sees either the old or the new root. The seam changes only
// the facade; PlatformSettingsSource::instance() keeps answering for the real
// program directory. Settings managers that have already loaded keep their
// values in memory; load them again after setting the root.
class EnvironmentSettingsSource : public QObject
{
    Q_OBJECT
public:
    // `platform` = nullptr takes PlatformSettingsSource::instance(). The
    // platform source is not owned.
    explicit EnvironmentSettingsSource(QObject* parent = nullptr,
                                       PlatformSettingsSource* platform = nullptr);
    ~EnvironmentSettingsSource() override;

    // The process-wide facade, created on the first call as a child of the
    // application object.
    static EnvironmentSettingsSource* instance();

    virtual QString globalSettingsPath() const;
    virtual QString localSettingsPath() const;
    virtual QString defaultDatabasePath() const;
    // The platform's writable temporary location.
    virtual QString tempDirPath() const;
    // A fresh name for a temporary file: tempDirPath() + "/" + a random UUID
    // in its 8-4-4-4-12 form + ".tmp". The file is not created.
    virtual QString tempFilePath() const;
    virtual QString defaultLogPath() const;
    // The running system account's own data folder (see
    // PlatformSettingsSource::accountDataPath); empty when it has none.
    virtual QString accountDataPath() const;

    // Test seam (see above). An empty root is the same as clearing it.
    static void setPathRootForTesting(const QString& root);
    static void clearPathRootForTesting();

    class ScopedPathRoot
    {
    public:
        explicit ScopedPathRoot(const QString& root) { setPathRootForTesting(root); }
        ~ScopedPathRoot() { clearPathRootForTesting(); }
        ScopedPathRoot(const ScopedPathRoot&) = delete;
        ScopedPathRoot& operator=(const ScopedPathRoot&) = delete;
    };

private:
    // The test root when one is set, otherwise an empty text.
    static QString pathRoot();

    PlatformSettingsSource* m_platform = nullptr;
};
