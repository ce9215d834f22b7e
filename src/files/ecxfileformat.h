#pragma once

#include "files/eclegacyfileformat.h"

// Reader of the memory files of the single-channel device (".ecx"): the
// 54-byte header as it is, then one LZW stream (4096 entries) holding the
// rest of the head and the difference stream of the samples.
class ECXFileFormat : public ECLegacyFileFormat
{
    Q_OBJECT

public:
    static constexpr int DictionarySize = 4096;

    explicit ECXFileFormat(QObject* parent = nullptr);

    bool supports(const QString& fileName) override;
    QString supportedSchemeName() override;
    // Rebuilds the old record file; a malformed code stream throws
    // std::range_error.
    QByteArray DecompressFile(const QByteArray& bytes) override;
};
