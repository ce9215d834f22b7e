#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>

// True when the label shows its text as it stands: a name from outside that
// looks like markup ("<b>…") is shown with its brackets, not rendered.
inline bool showsTextAsItStands(const QLabel& label)
{
    return label.textFormat() == Qt::PlainText
        || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}

// The text the widget's tool tip shows: the tool tip is asked for as the
// mouse asks, and read from the tool tip window as it renders it (its
// document when it renders rich text). The tool tip window is gone again
// afterwards. Empty when no tool tip shows.
inline QString shownToolTip(QWidget* widget)
{
    const QPoint at = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    QString shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<QLabel*>(window);
        if (!tip || tip->objectName() != QLatin1String("qtooltip_label"))
            continue;
        const auto* document = tip->findChild<QTextDocument*>();
        if (tip->isVisible())
            shown = Qt::mightBeRichText(tip->text()) && document ? document->toPlainText()
                                                                 : tip->text();
        delete tip;
    }
    return shown;
}
