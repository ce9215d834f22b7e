/*
 * Follows one LeadVisibilitySettings object through setting, toggling, conversion to another lead
 * system and replacement by a new one. The set of leads comes from the LeadSystemConversion; later
 * calls change the visibility of those leads but add none.
 */
#include "settings/leadvisibilitysettings.h"

#include <gtest/gtest.h>

namespace {

using C = ECGChannelNames;

TEST(LeadVisibilitySettingsTest, AbsentLeadsAreNeverAddedAndVisibleLeadsComeInChannelOrder)
{
    LeadVisibilitySettings visibility(LeadSystemConversion(ECGLeadSystems::Nab, true));
    EXPECT_EQ(visibility.leads(), (QList<C> { C::Ant, C::Dor, C::Inf, C::Resp }));

    visibility.setLeadVisibility(C::I, true);
    visibility.toggleLeadVisibility(C::II);
    EXPECT_FALSE(visibility.leadVisibility(C::I, false));
    EXPECT_TRUE(visibility.leadVisibility(C::II, true));
    EXPECT_EQ(visibility.leads().size(), 4);

    visibility.toggleLeadVisibility(C::Dor);
    EXPECT_EQ(visibility.visibleLeads(), (QList<C> { C::Ant, C::Inf, C::Resp }));

    // The conversion's order is not the channel order: Dor comes first there.
    const LeadVisibilitySettings converted
        = visibility.ConvertToNewLeadSystem(LeadSystemConversion(ECGLeadSystems::Nab, false));
    EXPECT_EQ(converted.leads(), (QList<C> { C::Ant, C::Dor, C::Inf }));
    EXPECT_FALSE(converted.leadVisibility(C::Dor, true));

    visibility.setLeadVisibility(LeadSystemConversion(ECGLeadSystems::Standard, false));
    EXPECT_EQ(visibility.visibleLeads(),
        (QList<C> { C::I, C::II, C::III, C::aVR, C::aVL, C::aVF, C::V1, C::V2, C::V3, C::V4, C::V5,
            C::V6 }));
}

} // namespace
