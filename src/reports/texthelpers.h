#pragma once

// Stateless text operations for laying out report text: a label and a value
// padded apart to a pixel width, a text broken into lines of a number of
// characters, the text between two markers, a byte count in readable units.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TextHelpers
{
public:
    // left, blanks, right: as many blanks as whole average characters of the
    // font fit into what the two texts leave of `width` pixels; one blank
    // (and a debug line) when not even one fits.
    static QString widthJustify(const QString& left, const QString& right, int width, const QFont& font);

    // Lines of at most `width` characters where the text allows it, broken
    // at the last blank or punctuation mark within width + 1 characters (the
    // mark itself is dropped), else at the first blank. A text shorter than
    // `width` comes back as it is; otherwise lines are trimmed.
    static QStringList splitTextForWidth(const QString& text, int width);

    // The text between the first `start` and the next `end` after it; empty
    // when either is missing.
    static QString parseStringBetween(const QString& source, const QString& start, const QString& end);

    // "<number> <unit>" with B, Kb, Mb, Gb, Tb: divided by 1024 (rounded)
    // while the number exceeds 1024, at most four times.
    static QString getHumanSize(quint64 size);
};
