// ECGDocument::generateRandom, which reads the demo record through the file
// format registry and so lives with the record files rather than the model.

#include "files/ecgdocumentcontainer.h"
#include "files/fscontainerprovider.h"
#include "model/ecgdocument.h"

#include <QDebug>

#include <exception>
#include <memory>

// Loads the demo record and replaces its patient, device and index, leaving its other content as
// loaded. The generator must not be null. The draws run in the order number, patient, device, so
// reordering them changes the result for a given seed.
ECGDocument ECGDocument::generateRandom(QRandomGenerator* generator)
{
    const QString demoPath = QStringLiteral(":/files/demo/checker9.iecg");
    std::unique_ptr<ECGDocumentContainer> container(
        FSContainerProvider::Instance()->GetDocumentContainer(demoPath));
    if (!container) {
        qDebug().noquote().nospace()
            << "no record format reads " << demoPath << ", the random record is empty\n";
        return ECGDocument();
    }
    ECGDocument document;
    // Containers report failures by exception; caught here, a failure gives the caller an empty
    // document instead.
    try {
        document = container->LoadDocument();
    } catch (const std::exception& failure) {
        qDebug().noquote().nospace() << "the demo record cannot be loaded (" << failure.what()
                                     << "), the random record is empty\n";
        return ECGDocument();
    }

    // Built before setDeviceRecord, because it uses the serial of the loaded device. bounded gives
    // 0 to 89998, so the number runs from 10000 to 99998.
    const QString ident = QStringLiteral("%1-%2")
                              .arg(document.deviceRecord().serial())
                              .arg(10000 + generator->bounded(89999U));
    const ECGIndex index(QUuid(), ident);
    document.setPatientRecord(PatientRecord::generateRandom(generator));
    document.setDeviceRecord(DeviceRecord::generateRandom(generator));
    document.setECGIndex(index);
    return document;
}
