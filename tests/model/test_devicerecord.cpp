/*
 * Covers the small value types that describe the recording device, its filter settings and the
 * doctor. Filter modes are set through a constructor or one by one, translated into a frequency,
 * and compared as a whole. The device record holds a filter state of its own, so changing one mode
 * in it takes a read, an edit and a write back.
 */
#include "model/devicerecord.h"
#include "model/doctorrecord.h"

#include <gtest/gtest.h>

namespace {

using AT = AntiTremorFilterMode;

TEST(DeviceFilterState, AntiTremorFrequency)
{
    struct Case
    {
        int mode;
        int hertz;
    };
    // Modes 1 to 5 give 20 + 5 * mode, so 3 gives 35. Mode 0 gives 0, and so do numbers outside
    // that range, which the cast below passes in as modes.
    const Case cases[] = {
        { 0, 0 },
        { 1, 25 },
        { 2, 30 },
        { 3, 35 },
        { 4, 40 },
        { 5, 45 },
        { 6, 0 },
        { 255, 0 },
        { -1, 0 },
    };
    for (const Case& c : cases) {
        const DeviceFilterState state(
            MainsFilterMode::M50Hz, static_cast<AT>(c.mode), AntiDriftFilterMode::AD005);
        EXPECT_EQ(state.antiTremorFilterFrequency(), c.hertz) << c.mode;
    }
}

TEST(DeviceFilterState, EqualityLooksAtEveryMode)
{
    const DeviceFilterState base(MainsFilterMode::M60Hz, AT::AT35Hz, AntiDriftFilterMode::AD050);
    EXPECT_TRUE(base == base);
    EXPECT_FALSE(base != base);

    // Each copy departs from base in one mode, so a comparison that left out a mode would fail for
    // one of the three.
    DeviceFilterState mains = base;
    mains.setMainsFilterMode(MainsFilterMode::MUnknown);
    DeviceFilterState tremor = base;
    tremor.setAntiTremorFilterMode(AT::ATUnknown);
    DeviceFilterState drift = base;
    drift.setAntiDriftFilterMode(AntiDriftFilterMode::ADDisabled);
    for (const DeviceFilterState& changed : { mains, tremor, drift }) {
        EXPECT_TRUE(changed != base);
        EXPECT_FALSE(changed == base);
    }

    const DeviceFilterState off;
    EXPECT_EQ(off.mainsFilterMode(), MainsFilterMode::MDisabled);
    EXPECT_EQ(off.antiTremorFilterMode(), AT::ATDisabled);
    EXPECT_EQ(off.antiDriftFilterMode(), AntiDriftFilterMode::ADDisabled);
}

TEST(DeviceRecord, DefaultsAndFields)
{
    const DoctorRecord doctor;
    // Without arguments both names are filled with a placeholder text, not left empty as the
    // device fields below are.
    EXPECT_EQ(doctor.organizationName(), QStringLiteral("неизв."));
    EXPECT_EQ(doctor.userName(), QStringLiteral("неизв."));
    const DoctorRecord named("Clinic", "Dr. A");
    EXPECT_EQ(named.organizationName(), "Clinic");
    EXPECT_EQ(named.userName(), "Dr. A");

    const DeviceRecord empty;
    EXPECT_TRUE(empty.serial().isEmpty());
    EXPECT_TRUE(empty.name().isEmpty());
    EXPECT_TRUE(empty.version().isEmpty());
    EXPECT_EQ(empty.filterState(), DeviceFilterState());

    const DeviceFilterState filters(MainsFilterMode::M50Hz, AT::AT25Hz, AntiDriftFilterMode::AD005);
    DeviceRecord device("SN-1", "Model", "1.2", filters);
    EXPECT_EQ(device.serial(), "SN-1");
    EXPECT_EQ(device.name(), "Model");
    EXPECT_EQ(device.version(), "1.2");
    EXPECT_EQ(device.filterState(), filters);

    // filterState() hands out a copy.
    DeviceFilterState copy = device.filterState();
    copy.setMainsFilterMode(MainsFilterMode::M60Hz);
    EXPECT_EQ(device.filterState(), filters);
    device.setFilterState(copy);
    EXPECT_EQ(device.filterState().mainsFilterMode(), MainsFilterMode::M60Hz);
}

} // namespace
