#pragma once

#include "devices/deviceresponsebase.h"
#include "model/guardedvalue.h"

#include <QString>

class ECGDocumentContainer;

// A record file downloaded from a device: its name and, once complete, the
// container of the downloaded record. The response does not own the
// container: whoever takes it from container() owns it from then on.
class DeviceFileResponse : public DeviceResponseBase
{
    Q_OBJECT
public:
    explicit DeviceFileResponse(QObject* parent = nullptr);

    QString fileName() const;
    ECGDocumentContainer* container() const;

public slots:
    void setFileName(QString newFileName);
    void setDocumentContainer(ECGDocumentContainer* pNewContainer);

protected:
    // The download nobody took.
    void releaseCarried() override;

private:
    GuardedValue<QString> m_fileName;
    GuardedValue<ECGDocumentContainer*> m_container { nullptr };
};

Q_DECLARE_METATYPE(DeviceFileResponse*)
