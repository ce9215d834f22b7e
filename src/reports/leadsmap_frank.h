#pragma once

// Default channels of the Frank lead system per view mode and position: the
// orthogonal leads X, Y and Z (drawn from the limb-lead slots) and
// respiration. A mode without a layout gives no channel.

#include "reports/drawplots.h"
#include "reports/ubpchannels.h"

UBPChannels::UBPChannelNames mapChannelsForFrank(DrawPlots::DrawMode mode, unsigned position);
