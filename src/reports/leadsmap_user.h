#pragma once

// Default channels of the user-defined lead system, taken from the record's
// lead-system conversion, and the drawing channel of a lead-system channel.

#include "model/ecgenumerations.h"
#include "reports/ubpchannels.h"

#include <QList>

class LeadSystemConversion;

// In 1x12 and 2x6 position p shows entry 12 - p of the conversion's list
// (2x6 follows the 1x12 order); 4x3 takes its columns of three; any other
// mode, or a position beyond 12, gives no channel.
UBPChannels::UBPChannelNames mapChannelsForUser(int mode, unsigned position, const LeadSystemConversion& conversion);

// The drawing channel of the index-th entry of a lead-system channel list;
// no channel for an index outside the list.
UBPChannels::UBPChannelNames getLSChannelByIndex(int index, const QList<ECGChannelNames>& channels);

// I, II, III, aVR, aVL, aVF, V1-V6 and respiration have a drawing channel;
// inverted aVR, S1-S4, Ant, Dor, Inf and anything else give none.
UBPChannels::UBPChannelNames getUBPChannel(ECGChannelNames channel);
