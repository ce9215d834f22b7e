#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "model/ecgdocument.h"

// A record format: turns an ECGDocument into bytes and back.
//
// Every operation has a harmless default, so a format overrides only what it
// offers: a reading format answers true to canDeserialize(), a writing format
// to canSerialize(). supports() decides from the file name alone.
// supportedSchemeName() is the filter text of file dialogs ("Name (*.ext)")
// and also the identity of the format inside a registry.
//
// A format keeps no mutable state; its operations may be called from several
// threads at once.
class ECGFileFormatBase : public QObject
{
    Q_OBJECT

public:
    explicit ECGFileFormatBase(QObject* parent = nullptr);

    // An empty byte array.
    virtual QByteArray SerializeDocument(const ECGDocument& document);
    // A default-constructed record.
    virtual ECGDocument DeserializeDocument(const QByteArray& bytes);
    // false
    virtual bool canSerialize();
    // false
    virtual bool canDeserialize();
    // false
    virtual bool supports(const QString& fileName);
    // An empty string.
    virtual QString supportedSchemeName();
};
