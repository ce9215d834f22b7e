#pragma once

#include "graphs/qwtpapergraph.h"
#include "model/recordedsamplearray.h"

// The current record of the editor drawn on ECG paper: the live graph's
// plot, grid, redraw timer, thinning and panning, but over the record's whole
// sample array, at the calibrated size whatever the global scale, and with
// no ruler, magnifier or pointer. A new or loaded record rebuilds the curves
// on the next tick, an edit redraws them, a closed record removes them at
// once.
class QWTMainECGGraph : public QwtPaperGraph
{
    Q_OBJECT
public:
    explicit QWTMainECGGraph(QWidget* parent = nullptr);
    QWTMainECGGraph(QWidget* parent, const GraphSources& sources);
    ~QWTMainECGGraph() override;

    QMap<ECGChannelNames, QwtPlotCurve*> curves() const { return m_curves; }

public slots:
    QList<QPointF> ComputeChannelGraphPoints(const RecordedSampleArray& sampleArray,
                                             const LeadPlotSettings& channelVisualSettings,
                                             double timeStep);
    QList<QPointF> ComputeDecimatedGraphPoints(const RecordedSampleArray& sampleArray,
                                               const LeadPlotSettings& channelVisualSettings,
                                               double timeStep);

protected:
    QwtPlotCurve* makeCurve(ECGChannelNames lead) const override;
    void drawCurves() override;
    // Past the data's end the right edge stays on it, even where that puts
    // the left edge before 0.
    QPointF panTo(const QPointF& delta, const QRectF& bounds) const override;

private:
    // The decimated points of the row's lead, in the form the curve takes.
    QVector<QPointF> decimatedCurvePoints(const RecordedSampleArray& sampleArray,
                                          const LeadPlotSettings& channelVisualSettings,
                                          double timeStep);
};
