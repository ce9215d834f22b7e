/*
 * Pins the values of a default-constructed LeadPlotSettings: channels, line, offset, unit size and
 * step, so a change to one of these defaults fails here.
 */
#include "settings/leadplotsettings.h"

#include <gtest/gtest.h>

namespace {

using C = ECGChannelNames;

TEST(LeadPlotSettingsTest, DefaultRowIsLeadOneInABlackHalfMillimetreLine)
{
    const LeadPlotSettings row;
    EXPECT_EQ(row.lsChannel(), C::I);
    EXPECT_EQ(row.deviceChannel(), C::I);
    EXPECT_EQ(row.lineSettings(), PlotLineSettings(ColorSettings(0, 0, 0, 255), 0.5));
    EXPECT_EQ(row.yOffset(), 0.0);
    EXPECT_EQ(row.unitSize(), 1.0);
    EXPECT_EQ(row.step(), 1);
}

} // namespace
