#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class ECGDBStorage;
class ECGDocumentContainer;
class ECGDocument;
class ECGDocumentEditor;
class ECGIndex;
class MainWindowPrompts;
class QWidget;

// The main window's roads by which a record reaches the editor and leaves it
// for a file or the database: opening a file (with its look into the
// database and the question whether to import it), loading a stored record,
// saving, the database browser and dropped files. The window owns one and
// forwards its commands here; every record goes into the editor through the
// window's one load function.
class RecordFileRoads : public QObject
{
    Q_OBJECT
public:
    // Hands a container to the editor; true when the editor took it (the
    // window's load function, which deletes what it did not take).
    using LoadFunction = std::function<bool(ECGDocumentContainer* container, const QString& name)>;

    struct Host {
        QWidget* window = nullptr;
        std::function<MainWindowPrompts*()> prompts;
        ECGDocumentEditor* editor = nullptr;
        // Looked up when a road needs the database.
        std::function<ECGDBStorage*()> storage;
        LoadFunction load;
        // True while nothing may be opened (the recorder monitors); the load
        // function then refuses with its own message.
        std::function<bool()> loadsBlocked;
        // The print form the browser prints with (see RecordExports).
        std::function<QWidget*(const ECGDocument& document, const QString& pdfFileName)> printForm;
    };

    explicit RecordFileRoads(Host host, QObject* parent = nullptr);

    // The MD5 digest of the whole file as 32 lower-case hexadecimal digits;
    // empty when the file cannot be read (missing, a directory).
    static QString getFileChecksum(const QString& fileName);

    // A container of the registered formats for the file when one accepts
    // the name and the container says it can load (owned by the caller);
    // null otherwise.
    static ECGDocumentContainer* loadableContainer(const QString& fileName);

    void openFile();
    void fileChecked(const QString& fileName, const QString& checkSum, const ECGIndex& idx);
    void loadDocumentFromBase(const ECGIndex& idx);
    void saveFileAs();
    void showDatabase();
    // Opens the first URL that names a local file some format loads; true
    // when one was loaded. While loads are blocked only the first file is
    // offered (and refused).
    bool loadDropped(const QList<QUrl>& urls);

private:
    MainWindowPrompts* prompts() const;
    ECGDBStorage* storage() const;
    void showError(const QString& text) const;
    void showReadError(const QString& fileName) const;
    // Loads the record of a file container; on a thrown load shows the read
    // box. The container is deleted.
    bool readRecord(ECGDocumentContainer* container, const QString& fileName, ECGDocument& record) const;

    Host m_host;
};
