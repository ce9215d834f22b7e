/*
 * Drives the device filter view model through the fixture's settings manager, device and editor,
 * and checks both what it reads and what it stores. The flags are derived from the filter state in
 * effect: the stored default, or a connected device's own state once that is shown. A toggle works
 * out the next mode from the shown state and stores the whole result as the user's default. The
 * tests therefore store a state first, deliver queued events where a device is involved, and only
 * then read flags or toggle.
 */
#include "viewmodels/devicefiltersettingsvm.h"

#include "model/recordedsamplearray.h"
#include "support/postedevents.h"
#include "support/toolbarviewmodeltesting.h"

#include <QSignalSpy>
#include <QVector>

#include <vector>

namespace {

using M = MainsFilterMode;
using T = AntiTremorFilterMode;
using D = AntiDriftFilterMode;
using Toggle = void (DeviceFilterSettingsVM::*)();

class DeviceFilterSettingsVMTest : public ToolbarViewModelTest
{
protected:
    void SetUp() override
    {
        ToolbarViewModelTest::SetUp();
        m_vm = std::make_unique<DeviceFilterSettingsVM>(nullptr, m_filters.get());
    }
    void TearDown() override
    {
        // The view model holds a raw pointer into the base fixture, so it is destroyed before the
        // base tears down.
        m_vm.reset();
        ToolbarViewModelTest::TearDown();
    }

    std::unique_ptr<DeviceFilterSettingsVM> m_vm;
};

TEST_F(DeviceFilterSettingsVMTest, FlagsReadTheStoredModes)
{
    struct Case
    {
        DeviceFilterState state;
        bool mains50, mains60, at, ad;
    };
    // The anti-drift flag is true for AD050 alone: AD005 reads as off although it is a mode of its
    // own. The anti-tremor flag is also true for ATUnknown, while an unknown mains mode lights
    // neither mains flag.
    const std::vector<Case> cases {
        { { M::MDisabled, T::ATDisabled, D::ADDisabled }, false, false, false, false },
        { { M::M50Hz, T::AT25Hz, D::AD005 }, true, false, true, false },
        { { M::M60Hz, T::AT35Hz, D::AD050 }, false, true, true, true },
        // Unreported modes.
        { { M::MUnknown, T::ATUnknown, D::ADUnknown }, false, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state.mainsFilterMode()));
        // One view model serves all rows, so the flags must follow each newly stored state and not
        // the one present at construction.
        storeFilters(c.state);
        EXPECT_EQ(m_vm->mains50Enabled(), c.mains50);
        EXPECT_EQ(m_vm->mains60Enabled(), c.mains60);
        EXPECT_EQ(m_vm->atFilterEnabled(), c.at);
        EXPECT_EQ(m_vm->adFilterEnabled(), c.ad);
    }
}

TEST_F(DeviceFilterSettingsVMTest, EachToggleChangesItsModeStoresTheStateOnceAndIsAnnounced)
{
    struct Case
    {
        const char* name;
        Toggle toggle;
        DeviceFilterState stored;
        // After the first and the second toggle.
        DeviceFilterState first, second;
    };
    // A toggle is not the plain reverse of its flag. 25 Hz already reads as enabled, yet the first
    // anti-tremor toggle moves it to 35 Hz and only the second one disables it.
    const std::vector<Case> cases {
        { "anti-tremor 25 Hz", &DeviceFilterSettingsVM::toggleATFilter, { M::M50Hz, T::AT25Hz, D::AD005 },
            { M::M50Hz, T::AT35Hz, D::AD005 }, { M::M50Hz, T::ATDisabled, D::AD005 } },
        { "anti-tremor unreported", &DeviceFilterSettingsVM::toggleATFilter,
            { M::M50Hz, T::ATUnknown, D::AD005 }, { M::M50Hz, T::AT35Hz, D::AD005 },
            { M::M50Hz, T::ATDisabled, D::AD005 } },
        { "anti-tremor off", &DeviceFilterSettingsVM::toggleATFilter, { M::M60Hz, T::ATDisabled, D::AD050 },
            { M::M60Hz, T::AT35Hz, D::AD050 }, { M::M60Hz, T::ATDisabled, D::AD050 } },
        // Anti-drift goes between its two modes and is never switched off.
        { "anti-drift off", &DeviceFilterSettingsVM::toggleADFilter, { M::M50Hz, T::AT30Hz, D::ADDisabled },
            { M::M50Hz, T::AT30Hz, D::AD050 }, { M::M50Hz, T::AT30Hz, D::AD005 } },
        { "anti-drift 0.05", &DeviceFilterSettingsVM::toggleADFilter, { M::M50Hz, T::AT30Hz, D::AD005 },
            { M::M50Hz, T::AT30Hz, D::AD050 }, { M::M50Hz, T::AT30Hz, D::AD005 } },
        // 50 and 60 Hz are never on together.
        { "50 Hz over 60 Hz", &DeviceFilterSettingsVM::toggleMains50Filter,
            { M::M60Hz, T::AT30Hz, D::AD005 }, { M::M50Hz, T::AT30Hz, D::AD005 },
            { M::MDisabled, T::AT30Hz, D::AD005 } },
        { "60 Hz over 50 Hz", &DeviceFilterSettingsVM::toggleMains60Filter,
            { M::M50Hz, T::AT30Hz, D::AD005 }, { M::M60Hz, T::AT30Hz, D::AD005 },
            { M::MDisabled, T::AT30Hz, D::AD005 } },
        { "60 Hz unreported", &DeviceFilterSettingsVM::toggleMains60Filter,
            { M::MUnknown, T::AT30Hz, D::AD005 }, { M::M60Hz, T::AT30Hz, D::AD005 },
            { M::MDisabled, T::AT30Hz, D::AD005 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeFilters(c.stored);
        // The spies are created after storeFilters(), so that storing the start state is not
        // counted.
        QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
        QSignalSpy changed(m_vm.get(), &DeviceFilterSettingsVM::settingsChanged);

        (m_vm.get()->*c.toggle)();
        // Going from 60 to 50 Hz must be one write: switching one off and then the other on would
        // count two.
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(m_manager->userSettings().deviceFilterState(), c.first);
        // A missing or non-object entry also converts to an empty object, so this shows that the
        // filters reached the file and not just memory.
        EXPECT_EQ(readFile().value("Filters").toObject().isEmpty(), false);

        (m_vm.get()->*c.toggle)();
        EXPECT_EQ(m_manager->userSettings().deviceFilterState(), c.second);
        EXPECT_EQ(changed.count(), 2);
    }
}

// The toggles do not ask whether the filters may be changed, and they read
// the state shown but store the user's default.
TEST_F(DeviceFilterSettingsVMTest, TogglesStoreTheDefaultAlsoWhileADevicesStateIsShown)
{
    // The two states differ in all three modes, so each value checked below tells which state it
    // came from.
    const DeviceFilterState user(M::MDisabled, T::AT30Hz, D::AD005);
    const DeviceFilterState device(M::M60Hz, T::AT45Hz, D::AD050);
    storeFilters(user);
    m_device->setFilter(device);
    connectDevice();
    deliverPostedEvents();
    EXPECT_TRUE(m_vm->mains60Enabled());
    EXPECT_TRUE(m_vm->filterControlEnabled());

    m_vm->toggleMains50Filter();
    // Only the mains mode comes from the toggle. AT45Hz and AD050 are copied from the shown device
    // state and replace the user's AT30Hz and AD005.
    EXPECT_EQ(m_manager->userSettings().deviceFilterState(),
        DeviceFilterState(M::M50Hz, T::AT45Hz, D::AD050));
    // The device's own state is still what is shown.
    EXPECT_TRUE(m_vm->mains60Enabled());
    EXPECT_FALSE(m_vm->mains50Enabled());

    // A shown record locks the filters; a toggle still stores.
    m_editor->NewDocument(
        RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
        DeviceRecord());
    EXPECT_FALSE(m_vm->filterControlEnabled());
    // A new spy starts at zero, so the mains toggle above is not counted.
    QSignalSpy writes(m_manager.get(), &UserSettingsManager::settingsChanged);
    m_vm->toggleADFilter();
    EXPECT_EQ(writes.count(), 1);
}

} // namespace
