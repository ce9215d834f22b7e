#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <QString>

namespace QtCharts {
class QChart;
}

// A text on a chart, its baseline starting at a point given in chart values.
// The item's rectangle covers the text where it is drawn now: the setters
// and updateGeometry() (to be called when the chart's ranges or plot area
// change) announce the change first, so that a moving label leaves no trail.
class SimpleTextAnnotation : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit SimpleTextAnnotation(QtCharts::QChart* chart);
    ~SimpleTextAnnotation() override;

    void setText(const QString& text);
    void setAnchor(QPointF point);
    QString text() const { return m_text; }
    QPointF anchor() const { return m_anchor; }
    QtCharts::QChart* chart() const { return m_chart; }

    // The anchor's place changes with the chart's ranges and plot area.
    void updateGeometry();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

private:
    // The anchor in the item's coordinates.
    QPointF anchorPosition() const;

    QtCharts::QChart* m_chart = nullptr;
    QString m_text;
    QPointF m_anchor;
};
