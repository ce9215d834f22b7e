/*
 * Joins a failure text and its reason, leaving the caller's strings unchanged.
 */
#include "model/reasontext.h"

QString withReason(const QString& text, const QString& reason, ReasonSpaces spaces)
{
    const QString why = spaces == ReasonSpaces::Trimmed ? reason.trimmed() : reason;
    return why.isEmpty() ? text : text + QLatin1Char('\n') + why;
}
