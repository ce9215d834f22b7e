#pragma once

#include "files/eclegacyfileformat.h"

// Reader of the memory files of the three-channel device (".ecz"): the
// 512-byte head as it is, then one LZW stream (16384 entries) holding the
// difference stream of the samples, then, when bit 0 of the byte at offset 54
// is set, the 10844-byte trailing measurement block as it is.
class ECZFileFormat : public ECLegacyFileFormat
{
    Q_OBJECT

public:
    static constexpr int DictionarySize = 16384;

    explicit ECZFileFormat(QObject* parent = nullptr);

    bool supports(const QString& fileName) override;
    QString supportedSchemeName() override;
    // Rebuilds the old record file; a malformed code stream throws
    // std::range_error.
    QByteArray DecompressFile(const QByteArray& bytes) override;
};
