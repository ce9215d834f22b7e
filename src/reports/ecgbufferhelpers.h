#pragma once

// QRS, cycle and value searches over the print frames of a PacketBuffer:
// distances between QRS marks, their count, a complex's borders, the values
// and ranges of channels, the electrical axis at a beat, the typical cardio
// cycle averaged over every beat of a range, and the labels of one complex.
//
// Static operations without state. Index results use 0 for "not found";
// read failures are written as debug lines beginning with the operation's
// name and shorten the walk; nothing throws. The buffer passed in must be
// valid and is never changed (except the output of getCardioCyclesData).

#include "reports/ubpchannels.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVector>
#include <QtGlobal>

class PacketBuffer;

class EcgBufferHelpers
{
    Q_DECLARE_TR_FUNCTIONS(EcgBufferHelpers)
public:
    // One labelled point (position) or value (value with its unit) of a
    // measured complex.
    struct UBPLabel
    {
        QString name;
        QString unit;
        quint64 position = 0;
        double value = 0.0;
    };

    // Frames back from p to the nearest QRS mark at or before p (0 at a
    // mark); gives up after 50,001 steps.
    static int findShiftFromPrevQRS(PacketBuffer* buffer, unsigned long p);
    // The last complete RR interval before p in frames, minus one.
    static int findLastShiftQRS(PacketBuffer* buffer, const unsigned long& p);
    // The RR interval before the last one minus the last one, in frames.
    static int findDiffShiftQRS(PacketBuffer* buffer, const unsigned long& p);
    // QRS marks in the range (its end frame excluded).
    static int countQRS(PacketBuffer* buffer, unsigned long from, unsigned long to);
    // The nearest QRS mark at p - 2 or earlier within maxSteps frames; 0 when
    // none (the frame at p - 1 is not examined).
    static unsigned long findPrevQrsPointer(PacketBuffer* buffer, unsigned long p, unsigned long maxSteps);
    // The first QRS mark from p on within maxSteps frames and before head; 0
    // when none.
    static unsigned long findNextQrsPointer(PacketBuffer* buffer, unsigned long p, unsigned long maxSteps);
    // The complex of the second QRS mark found before p: from half an RR
    // interval before it to the next mark. All three 0 when there are not two
    // marks within 7,500 frames of each other.
    static void findQrsComplexBorder(PacketBuffer* buffer, unsigned long p, unsigned long& start,
                                     unsigned long& end, unsigned long& qrs);
    // Smallest and largest value of a channel over count frames; the largest
    // and lowest double when no frame was read.
    static void getChannelRangeInBuffer(PacketBuffer* buffer, unsigned long from, unsigned long count,
                                        UBPChannels::UBPChannelNames channel, double& min, double& max);
    // The same over all twelve leads.
    static void getAllChannelsRangeInBuffer(PacketBuffer* buffer, unsigned long from, unsigned long count,
                                            double& min, double& max);
    // The range's frame count in milliseconds at 500 frames per second.
    static double getIntervalInMs(PacketBuffer* buffer, unsigned long from, unsigned long to);
    // The electrical axis in degrees from leads I and aVF at the QRS mark
    // before p (within 1,500 frames); 0 when there is none.
    static double getHeartAxeLive(PacketBuffer* buffer, unsigned long p);
    static QVector<double> getNumChannelValuesFromBuffer(UBPChannels::UBPChannelNames channel, PacketBuffer* buffer,
                                                         unsigned long from, unsigned long count);
    static QVector<double> getChannelValuesFromBuffer(UBPChannels::UBPChannelNames channel, PacketBuffer* buffer,
                                                      unsigned long from, unsigned long to);

    // The typical cycle of count frames from `from`: a window of cycleLength
    // frames around every QRS mark but the first (its mark at index
    // cycleLength / 2 - 1 of the window), averaged frame by frame into
    // output, which is emptied first. Only windows that lie wholly inside the
    // range are taken; with none (or a cycle length of 0 or less) the output
    // stays empty and outSize is 0, else outSize is cycleLength.
    static void getCardioCyclesData(PacketBuffer* source, unsigned long from, unsigned long count, int cycleLength,
                                    PacketBuffer* output, unsigned long& outSize);

    // Lead I of the complex at qrs, with the previous and the next mark:
    // "u", "RR интервал", "R", "Rval", "RU diff", "S", "Sval", "SU diff", "Q",
    // "Qval", "QU diff".
    static QList<UBPLabel> createComplexLabel(PacketBuffer* buffer, unsigned long before, unsigned long next,
                                              unsigned long qrs);

    // The first largest (smallest) element; index -1 for an empty list.
    static void findMaxPosValue(const QVector<double>& list, int& index, double& value);
    static void findMinPosValue(const QVector<double>& list, int& index, double& value);
    // Magnitudes scaled to 0-100 between the smallest and largest magnitude;
    // all 100 when they are equal.
    static QVector<int> getDervPerc(const QVector<int>& list);
    // Half of (v[k-2] + v[k-1] - v[k+1] - v[k+2]), truncated; the two first
    // and two last entries (and every entry of a list of four or fewer) 0.
    static QVector<int> getChannelValuesDerv(const QVector<double>& list);
};
