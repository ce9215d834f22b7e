#pragma once

// The outcome of comparing two records: an ordered list of numbered
// differences. The record classes build these in their checkCompare
// operations; an empty result means the two records agree.

#include "model/ecgenumerations.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>

class DocumentCheckError
{
public:
    DocumentCheckError() = default;
    DocumentCheckError(std::int32_t code, const QString& message);

    std::int32_t code() const { return m_code; }
    QString message() const { return m_message; }

    bool operator==(const DocumentCheckError& other) const;
    bool operator!=(const DocumentCheckError& other) const { return !(*this == other); }

private:
    std::int32_t m_code = 0;
    QString m_message;
};

class DocumentCheckResult
{
public:
    // Difference codes (7 and 11 are not used).
    enum Code : std::int32_t {
        GlobalArraySizeDiffers = 1,
        LocalLeadMissing = 2,
        LocalArraySizeDiffers = 3,
        ComplexParameterDiffers = 4,
        GlobalValueDiffers = 5,
        QtcFormulaDiffers = 6,
        GlobalMarkCountDiffers = 8,
        RCountDiffers = 9,
        LocalMarkCountDiffers = 10,
        IdentDiffers = 12,
        CodeCountDiffers = 13,
        CodeMissing = 14,
    };

    DocumentCheckResult() = default;

    void add(const DocumentCheckError& error);
    void add(std::int32_t code, const QString& message);
    void add(const DocumentCheckResult& result);
    void add(const QList<DocumentCheckError>& errors);

    bool isOK() const { return m_errors.isEmpty(); }
    QList<DocumentCheckError> errors() const { return m_errors; }
    // Read access without a copy of the list.
    const QList<DocumentCheckError>& constErrors() const { return m_errors; }

    // The name tables the comparison messages use. Each is built once, on
    // first use, and never changes; a map is walked in ascending key order.
    static const QMap<ECGParameterSource, QString>& availableSources();
    static const QMap<ECGGlobalMarks, QString>& availableGlobalMarks();
    static const QMap<ECGChannelNames, QString>& availableLeads();
    static const QMap<ECGLocalMarks, QString>& availableLocalMarks();

    // A measured value as the messages write it: general format, six
    // significant digits (80, 80.25, 1.23457e+06).
    static QString valueText(double value);
    // True when two measured values differ by more than the tolerance. A
    // value that is not a number differs from every number, so a damaged
    // value is never taken for an equal one.
    static bool valuesDiffer(double own, double other, double tolerance);

private:
    QList<DocumentCheckError> m_errors;
};

Q_DECLARE_METATYPE(DocumentCheckError)
Q_DECLARE_METATYPE(DocumentCheckResult)
