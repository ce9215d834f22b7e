#pragma once

// Default channels of the Nehb lead system per view mode and position: the
// leads D, A and J (drawn from the limb-lead slots) and respiration. A mode
// without a layout gives no channel.

#include "reports/drawplots.h"
#include "reports/ubpchannels.h"

UBPChannels::UBPChannelNames mapChannelsForNab(DrawPlots::DrawMode mode, unsigned position);
