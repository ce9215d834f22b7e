#pragma once

// Default channels of the Cabrera lead system per view mode and position:
// the limb leads in the order aVL, I, -aVR, II, aVF, III, laid out in 1x12
// only. A mode without a layout gives no channel.

#include "reports/drawplots.h"
#include "reports/ubpchannels.h"

UBPChannels::UBPChannelNames mapChannelsForKabrera(DrawPlots::DrawMode mode, unsigned position);
