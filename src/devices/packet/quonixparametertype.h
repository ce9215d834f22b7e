#pragma once

#include <QMetaType>
#include <QtGlobal>

// The parameter ids of a parameter-change packet that the sampling device
// follows.
enum class QuonixParameterType : quint16 {
    MainsFilter = 12,
    AntiTremorFilter = 13,
    AntiDriftFilter = 14,
};

Q_DECLARE_METATYPE(QuonixParameterType)
