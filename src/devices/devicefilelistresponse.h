#pragma once

#include "devices/deviceresponsebase.h"
#include "model/guardedvalue.h"

#include <QList>
#include <QString>
#include <QStringList>

// The names of the record files held in a device's memory. Names arrive one
// by one (addFile) or as one block (addFiles, which ends with an empty name);
// names that arrive after the response has settled are dropped.
class DeviceFileListResponse : public DeviceResponseBase
{
    Q_OBJECT
public:
    explicit DeviceFileListResponse(QObject* parent = nullptr);

    QStringList fileNames() const;

public slots:
    void addFile(QString fileName);
    // Appends all names in order, then emits fileAdded("") once, also for an
    // empty list.
    void addFiles(QList<QString> fileNames);

signals:
    void fileAdded(QString fileName);

private:
    GuardedValue<QStringList> m_fileNames;
};

Q_DECLARE_METATYPE(DeviceFileListResponse*)
