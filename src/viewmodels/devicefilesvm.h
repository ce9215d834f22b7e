#pragma once

#include "devices/compounddevice.h"
#include "model/ecgindex.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class DeviceResponseBase;
class ECGDBDocumentContainer;
class ECGDBStorage;
class ECGDBStorageResponse;
class ECGDocument;
class ECGDocumentContainer;
class ECGDocumentEditor;

// The record files in the memory of one device: lists them, removes the
// selected one (and lists again a second later), and opens the selected one.
// Opening downloads the file, asks the database whether a record imported
// from the same bytes (by checksum) is stored, and loads that record, or
// saves the download as a new record first and loads what was stored; either
// way the editor ends with a database record and fileLoaded() follows.
//
// Every way an open can fail (the device, a download without a record or a
// checksum, a database error, an answer of the wrong kind, a record that
// cannot be read) ends it: logged, the download released, the editor left
// as it was, and fileOpenFailed() with the device's or the database's
// message (else a generic one). One open runs at a time; open() during one
// is ignored.
//
// A download whose record cannot be read (a damaged or foreign file) is
// refused before the database is asked: fileUnreadable() names it and
// nothing is stored. A new file is stored as a new record: whatever
// identity the file carries is cleared, so no stored record is overwritten.
//
// The window may guard the road: `mayOpen` runs before the download and may
// refuse it (the window says why), and `load` hands the stored record to the
// editor (true when taken; the container is the load's either way). When a
// guarded load refuses, the open ends without a message of its own.
//
// While the recorder monitors, the device streams its samples and does not
// answer the file list until monitoring stops; the window tells the view
// model so (setMonitoringCheck()) and the dialog says why the list is empty.
//
// Lives in the GUI thread; the device answers from the device thread and
// the database from its own, both queued. Results that arrive after the view
// model has gone are dropped, and their responses and downloads released.
class DeviceFilesVM : public QObject
{
    Q_OBJECT
public:
    // Null collaborators stand for the program's editor and local storage;
    // `refreshDelayMs` is the wait before the list is read again after a
    // removal.
    DeviceFilesVM(CompoundDevice* device, QObject* parent = nullptr,
        ECGDocumentEditor* editor = nullptr, ECGDBStorage* storage = nullptr,
        int refreshDelayMs = 1000);
    ~DeviceFilesVM() override;

    using LoadFunction = std::function<bool(ECGDocumentContainer* container, const QString& name)>;
    void setLoadRoad(std::function<bool()> mayOpen, LoadFunction load);
    // Whether the recorder monitors the device; null: never.
    void setMonitoringCheck(std::function<bool()> monitoring);
    // True while the recorder monitors the device, whose file list then
    // stays unanswered.
    bool deviceMonitoring() const;

    QString selectedFileName() const { return m_selectedFileName; }
    QList<QString> currentFileNames() const { return m_fileNames; }
    // A response, child of the view model, completed when the delay timer
    // next fires, `ms` milliseconds from now.
    DeviceResponseBase* artificialDelay(int ms);

signals:
    void fileOpenRequest(const QString& fileName);
    void fileNamesModified();
    void fileLoaded();
    void fileOpenFailed(const QString& message);
    void fileUnreadable(const QString& fileName);

public slots:
    void activate();
    void refresh();
    void selectFile(const QString& fileName);
    void cancel();
    void open();
    void remove();
    void clearSelection();
    void addSelectedFile(const QString& fileName);

private slots:
    void queryDeviceFiles();
    void onUpdateFilesSuccess(const QList<QString>& newFileList);
    void onUpdateFilesError(const QString& errorMessage);
    void onLoadFileSuccess(const QString& fileName, const QByteArray& buf);
    // Both take the container over.
    void onLoadFileSuccess(ECGDocumentContainer* pContainer);
    void onFileCheckSuccess(ECGDocumentContainer* pContainer, const ECGIndex& index);
    void onLoadFileError(const QString& errorMessage);
    void onRemoveFileSuccess();
    void onRemoveFileError(const QString& errorMessage);
    void onSuccessTest();

private:
    void loadStoredRecord(const ECGIndex& index);
    void importRecord(const ECGDocument& record);
    // Hands the editor the container; false (the container deleted) when
    // the editor cannot load it.
    bool loadIntoEditor(ECGDocumentContainer* container);
    void finishOpen();
    void failOpen(const QString& message);
    // Ends the open without a message (the window's load told the user).
    void endOpen();
    void track(DeviceResponseBase* response);
    void untrack(DeviceResponseBase* response);

    QPointer<CompoundDevice> m_device;
    QPointer<ECGDocumentEditor> m_editor;
    QPointer<ECGDBStorage> m_storage;
    int m_refreshDelayMs = 1000;
    std::function<bool()> m_mayOpen;
    LoadFunction m_load;
    std::function<bool()> m_monitoring;

    QList<QString> m_fileNames;
    QStringList m_selection;
    QString m_selectedFileName;
    QTimer m_delayTimer;

    // The open in progress: its file, the download while the database is
    // asked, the database container until the save's answer hands it over.
    bool m_opening = false;
    QString m_openingFileName;
    std::unique_ptr<ECGDocumentContainer> m_download;
    // The download's record, read before the database is asked.
    std::unique_ptr<ECGDocument> m_downloadRecord;
    std::unique_ptr<ECGDBDocumentContainer> m_import;
    QObject* m_importContext = nullptr;

    // Requests not answered yet, released when the view model goes first.
    QList<QPointer<DeviceResponseBase>> m_deviceRequests;
    QPointer<ECGDBStorageResponse> m_databaseRequest;
};
