#pragma once

// RR intervals of a range of print frames and the rhythm figures of the
// report's summary page: count, shortest, longest and mean interval, their
// ratio, the mean heart rate, and the smallest and largest difference bin of
// successive intervals; with the RR histogram (100 ms bins, rounded) and the
// difference histogram (100 ms bins, truncated).
//
// The figures are computed on the first query after a load and kept until
// the next load. A copyable value (a QObject only for its place among the
// report objects): a copy has no parent, an assignment keeps the target's;
// both take only the interval list.

#include <QList>
#include <QMap>
#include <QObject>

class PacketBuffer;

class RRintervals : public QObject
{
    Q_OBJECT
public:
    // The rate taken when a load gives none.
    static constexpr int DefaultSampleRate = 500;

    explicit RRintervals(QObject* parent = nullptr);
    RRintervals(const RRintervals& other);
    RRintervals& operator=(const RRintervals& other);
    ~RRintervals() override;

    void resetCalculatedFlags();
    void clear();

    // The intervals between the QRS marks of the frames from `from` up to
    // `to` (excluded), in ms at the sample rate (500 for a rate of 0 or
    // less); a null buffer or an empty range gives none. A range whose start
    // or end lies beyond the stored frames is refused with a debug line and
    // gives none.
    void loadFromBuffer(PacketBuffer* buffer, unsigned long from, unsigned long to, int sampleRate);
    void calculateBaseParameters();

    const QList<double>& getIntervals() const { return m_intervals; }
    bool isEmpty() const { return m_intervals.isEmpty(); }
    int getIntervalCount() const { return m_intervals.size(); }
    bool isPaceMakerDetected() const { return m_paceMakerDetected; }
    int getSampleRate() const { return m_sampleRate; }

    double getTotalSum();
    double getMin();
    double getMax();
    double getAverage();
    double getMinToMax();
    // Beats per minute, computed in 64 bits: one frame between marks at a
    // rate of 2^31 - 1 gives about 1.3e11.
    qint64 getAverageHeartRate();
    int getMinCloseDelta();
    int getMaxCloseDelta();
    int getDeltaCount() const;
    // The RR histogram keyed in seconds, with 0.2, 0.4, 0.7, 1.0, 1.1 and
    // 1.4 s always present; from the last calculation.
    QMap<double, int> getSortedMapRR() const;

private:
    void calculateIfNeeded();

    QList<double> m_intervals;
    QMap<int, int> m_deltaMap;
    QMap<double, int> m_rrMap;
    PacketBuffer* m_buffer = nullptr;
    unsigned long m_from = 0;
    unsigned long m_to = 0;
    bool m_paceMakerDetected = false;
    bool m_calculated = false;
    double m_totalSum = 0.0;
    double m_minInterval = 0.0;
    double m_maxInterval = 0.0;
    double m_minToMax = 0.0;
    double m_average = 0.0;
    qint64 m_averageHeartRate = 0;
    int m_deltaCount = 0;
    int m_minCloseDelta = 0;
    int m_maxCloseDelta = 0;
    int m_sampleRate = DefaultSampleRate;
};
