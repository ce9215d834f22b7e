#pragma once

// The vocabulary of the twelve-channel pictures (the live chart and the
// printed lead pages): the view modes, one row of a page (a lead list item),
// the name of a drawing channel in each lead system and the value of a
// channel in a drawing frame.

#include "model/ubppacket.h"
#include "reports/leadsystems.h"
#include "reports/ubpchannels.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

class DrawPlots : public QObject
{
    Q_OBJECT
public:
    // How many rows a page shows: 12, 6 in two columns, 3 in four columns, or
    // one row alone. Any other value is named "???" and laid out like
    // Mode1x12.
    enum class DrawMode : qint32 {
        Mode1x12 = 0,
        Mode2x6 = 1,
        Mode4x3 = 2,
        Mode1x1 = 3,
    };

    // One row of a page.
    struct leadListItem
    {
        // Position of the row in its view mode (0 to 12); 14 marks the rhythm
        // row that the printed lists put in front.
        quint8 number = 0;
        // Zero line: chart units in the live chart, millimetres below the
        // plot's top on paper.
        qint32 baseline = 0;
        // Label position: screen pixels in the live chart, the baseline on
        // paper.
        qint32 labelY = 0;
        QString name;
        // A UBPChannels::UBPChannelNames value; 0 is no channel.
        qint32 channel = 0;
        // 1 when the row is drawn with inverted sign.
        qint32 inverted = 0;
        QColor color;
    };

    // "1x12", "2x6", "4x3", "1x1"; "???" for any other value.
    static QString getModeName(DrawMode mode);

    // The label of a channel's row in a lead system ("-" for a channel the
    // system does not show); "???" for a lead system outside the table.
    static QString getLeadChannelName(UBPChannels::UBPChannelNames channel, LeadSystems::LeadSystem system);

    // The channel's value in the frame: a lead in microvolts, 1000 for a QRS
    // mark, five times the heart rate, the respiration value; 0 for no
    // channel or an unknown one.
    static double getValueForChannel(const UBPpacket& packet, const UBPChannels::UBPChannelNames& channel);
    // The value of the index-th row, negated when the row is inverted; 0 for
    // an index outside the list.
    static double getValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list);
    // In millivolts, the row at position (length - index): index 1 is the
    // last row; 0 for index 0 or outside the list.
    static double getPrintValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list);
};

// The label of a channel's row in one lead system.
QString mapLeadChannelNameForStandart(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForNab(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForFrank(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForSlopak(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForKabrera(UBPChannels::UBPChannelNames channel);
QString mapLeadChannelNameForUser(UBPChannels::UBPChannelNames channel);
