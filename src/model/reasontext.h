#pragma once

#include <QString>

// How withReason() takes the reason: as it stands (the storage's failure
// texts), or without the spaces and line breaks around it (the boxes of the
// window, which show reasons of any source).
enum class ReasonSpaces : int { Kept = 0, Trimmed = 1 };

// A failure text followed, on a line of its own, by the engine's or the
// system's reason when there is one; the text alone when the reason is
// empty (with Trimmed: empty once trimmed).
QString withReason(
    const QString& text, const QString& reason, ReasonSpaces spaces = ReasonSpaces::Kept);
