#pragma once

#include "graphs/qwtpapergraph.h"

#include <QPolygon>

class QwtLeadCurve;
class QwtPicker;
class QwtPlotMarker;
class QwtRuler;
class QwtRulerOverlay;
class RecordedSampleBuffer;

// The main ECG graph: every visible lead of the live sample buffer on a plot
// drawn like ECG paper (QwtPaperGraph). One millimetre takes the screen
// calibration's pixels times the global scale. Each redraw thins the samples
// to two points per pixel column. While the recorder streams, the newest
// samples that fit the canvas are drawn from x = 0; otherwise all of them,
// scrolled by the wheel and by panning. The pointer reports the lead sample
// under the mouse to the view model; the ruler and the magnifier follow its
// tool state.
class QWTBufferedECGGraph : public QwtPaperGraph
{
    Q_OBJECT
public:
    explicit QWTBufferedECGGraph(QWidget* parent = nullptr);
    QWTBufferedECGGraph(QWidget* parent, const GraphSources& sources);
    ~QWTBufferedECGGraph() override;

    QwtRuler* ruler() const { return m_ruler; }
    QwtRulerOverlay* rulerOverlay() const { return m_rulerOverlay; }
    QwtPicker* magnifier() const { return m_magnifier; }
    QwtPlotMarker* pointerMarker() const { return m_pointerMarker; }
    // The curves by lead.
    QMap<ECGChannelNames, QwtLeadCurve*> curves() const;

    bool eventFilter(QObject* obj, QEvent* event) override;

public slots:
    QList<QPointF> ComputeChannelGraphPoints(RecordedSampleBuffer* pBuffer,
                                             const LeadPlotSettings& channelVisualSettings,
                                             double timeStep);
    QList<QPointF> ComputeDecimatedGraphPoints(RecordedSampleBuffer* pBuffer,
                                               const LeadPlotSettings& channelVisualSettings,
                                               int maxECGSamples, double timeStep);
    void onCanvasMouseMove(QMouseEvent* event);
    void onMagnifierSelection(const QPolygon& polygon);
    void onGraphVMChanged(MainGraphVM* pMainGraphVM) override;
    QwtLeadCurve* nearestCurve(const QPointF& transformedPoint, int* nearestPointIdx,
                               int* adjacentPointIdx);
    QPointF visToRealPoint(ECGChannelNames lead, const QPointF& visPoint);

protected:
    void toolSettingsChanged() override;
    QwtPlotCurve* makeCurve(ECGChannelNames lead) const override;
    void drawCurves() override;
    void refreshOverlays() override;

private:
    QwtRuler* m_ruler = nullptr;
    QwtRulerOverlay* m_rulerOverlay = nullptr;
    QwtPlotMarker* m_pointerMarker = nullptr;
    QwtPicker* m_magnifier = nullptr;
    // Where the columns of the last redraw closed; kept while the sample
    // count, the time step and the pixel advance stay the same.
    papergeometry::ColumnPlan m_columnPlan;
};
