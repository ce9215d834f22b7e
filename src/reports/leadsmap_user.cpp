/*
 * Finds the channel for a position of the user-defined layout in three steps: view mode and
 * position give a list entry, the entry gives a lead-system channel, and that gives a drawing
 * channel. Each step answers UBP_NONE for input outside its range.
 */
#include "reports/leadsmap_user.h"

#include "model/leadsystemconversion.h"
#include "reports/drawplots.h"

#include <array>

using UBPChannels::UBPChannelNames;

namespace {

// Indexed by ECGChannelNames.
const std::array<UBPChannelNames, static_cast<std::size_t>(ECGChannelNames::Resp) + 1> drawingChannels{
    UBPChannelNames::UBP_NONE, // none
    UBPChannelNames::UBP_I,    UBPChannelNames::UBP_II,   UBPChannelNames::UBP_III,
    UBPChannelNames::UBP_AVR,  UBPChannelNames::UBP_AVL,  UBPChannelNames::UBP_AVF,
    UBPChannelNames::UBP_V1,   UBPChannelNames::UBP_V2,   UBPChannelNames::UBP_V3,
    UBPChannelNames::UBP_V4,   UBPChannelNames::UBP_V5,   UBPChannelNames::UBP_V6,
    UBPChannelNames::UBP_NONE, // inverted aVR
    UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE,
    UBPChannelNames::UBP_NONE, // S1-S4
    UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, UBPChannelNames::UBP_NONE, // Ant, Dor, Inf
    UBPChannelNames::UBP_RESP,
};

// Highest valid position; it also sets the length of the 4x3 table, so the two change together.
constexpr unsigned lastPosition = 12;

// 4x3: the list entry of positions 0 to 12.
const std::array<int, lastPosition + 1> entries4x3{2, 1, 0, 5, 4, 3, 8, 7, 6, 12, 11, 10, 9};

} // namespace

// If the list runs I, II, III, aVR, aVL, aVF, V1 to V6, respiration, position 0 takes entry 12
// (respiration) in 1x12 and entry 2 (III) in 4x3.
UBPChannelNames mapChannelsForUser(int mode, unsigned position, const LeadSystemConversion& conversion)
{
    // This has to come first: a larger position would wrap the unsigned subtraction and index past
    // the 4x3 table.
    if (position > lastPosition)
        return UBPChannelNames::UBP_NONE;
    int index = 0;
    switch (static_cast<DrawPlots::DrawMode>(mode)) {
    case DrawPlots::DrawMode::Mode1x12:
    case DrawPlots::DrawMode::Mode2x6:
        index = static_cast<int>(lastPosition - position);
        break;
    case DrawPlots::DrawMode::Mode4x3:
        index = entries4x3[position];
        break;
    default:
        return UBPChannelNames::UBP_NONE;
    }
    return getLSChannelByIndex(index, conversion.channelTypes());
}

// A list with fewer than 13 entries leaves the positions of its missing entries without a channel.
UBPChannelNames getLSChannelByIndex(int index, const QList<ECGChannelNames>& channels)
{
    if (index < 0 || index >= channels.size())
        return UBPChannelNames::UBP_NONE;
    return getUBPChannel(channels.at(index));
}

// The table is indexed by the enumeration value, so a value inserted before Resp needs an entry at
// the same place; values after Resp fail the range check.
UBPChannelNames getUBPChannel(ECGChannelNames channel)
{
    const int index = static_cast<int>(channel);
    if (index < 0 || index >= static_cast<int>(drawingChannels.size()))
        return UBPChannelNames::UBP_NONE;
    return drawingChannels[static_cast<std::size_t>(index)];
}
