#pragma once

#include "model/ecgenumerations.h"

#include <QChartView>
#include <QPoint>
#include <QPointF>
#include <QPointer>

class ECGDocumentEditor;
class PlotVisualizationSettingsManager;

// The chart view of the chart-library main graph: pans the chart while a
// mouse button is held, within scroll bounds joined with the range visible
// when the step began; reports the pointer in chart values; opens a record
// file dropped on it into the editor.
class MainECGChartView : public QtCharts::QChartView
{
    Q_OBJECT
public:
    explicit MainECGChartView(QWidget* parent = nullptr);
    MainECGChartView(QtCharts::QChart* chart, QWidget* parent = nullptr);
    ~MainECGChartView() override;

    // Where dropped records go and who hears of panning. Null: nothing is
    // opened, nobody is told.
    void setEditor(ECGDocumentEditor* editor);
    void setVisualSettings(PlotVisualizationSettingsManager* visual);

    QPointF ScreenToReal(const QPointF& point);
    QPointF RealToScreen(const QPointF& point);

signals:
    void pointerCoordsChanged(QPointF point);
    void valueChanged(ECGChannelNames currentLead, double seconds, double value);
    void panningStarted();
    void panningFinished();

public slots:
    void setScrollBounds(double xMin, double yMin, double xMax, double yMax);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void pan(const QPoint& position);

    bool m_panning = false;
    QPoint m_lastPos;
    QPointF m_lastPosF;
    double m_xMin = 0.0;
    double m_xMax = 0.0;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
    QPointer<ECGDocumentEditor> m_editor;
    QPointer<PlotVisualizationSettingsManager> m_visual;
};
