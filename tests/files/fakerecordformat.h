#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "files/ecgfileformatbase.h"
#include "model/ecgdocument.h"

// A small record format for the tests of the registries and containers.
// The record's bytes are its ident code in UTF-8; reading gives a record
// whose ident code is the tag followed by the bytes, so a test sees which
// format read which bytes.
class FakeRecordFormat : public ECGFileFormatBase
{
public:
    FakeRecordFormat(const QString& scheme, const QStringList& extensions, bool read, bool write,
        const QString& tag = QString())
        : m_scheme(scheme)
        , m_extensions(extensions)
        , m_read(read)
        , m_write(write)
        , m_tag(tag)
    { }

    QByteArray SerializeDocument(const ECGDocument& document) override
    {
        ++serializeCalls;
        if (throwOnSerialize)
            throw std::invalid_argument("unsupported lead system");
        if (!payload.isNull())
            return payload;
        return document.identCode().toUtf8();
    }

    ECGDocument DeserializeDocument(const QByteArray& bytes) override
    {
        ++deserializeCalls;
        if (throwOnDeserialize)
            throw std::invalid_argument("unsupported lead system");
        ECGDocument document;
        document.setIdentCode(m_tag + QString::fromUtf8(bytes));
        return document;
    }

    bool canSerialize() override { return m_write; }
    bool canDeserialize() override { return m_read; }

    bool supports(const QString& fileName) override
    {
        return m_extensions.contains(QFileInfo(fileName).suffix(), Qt::CaseInsensitive);
    }

    QString supportedSchemeName() override { return m_scheme; }

    // When set (not null), SerializeDocument returns these bytes.
    QByteArray payload;
    bool throwOnSerialize = false;
    bool throwOnDeserialize = false;
    int serializeCalls = 0;
    int deserializeCalls = 0;

private:
    QString m_scheme;
    QStringList m_extensions;
    bool m_read;
    bool m_write;
    QString m_tag;
};
