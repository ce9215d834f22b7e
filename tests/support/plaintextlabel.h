#pragma once

#include <QLabel>
#include <QTextDocument>

// True when the label shows its text as it stands: a name from outside that
// looks like markup ("<b>…") is shown with its brackets, not rendered.
inline bool showsTextAsItStands(const QLabel& label)
{
    return label.textFormat() == Qt::PlainText
        || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}
