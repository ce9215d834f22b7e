/*
 * Checks a view model that hands out the plot manager's lead visibility and toggles single leads
 * in it. Calls go down from the view model to the manager, and the manager's changes come back up
 * as settingsChanged, wherever they started. The last test removes the manager first, so the view
 * model must cope with outliving it.
 */
#include "viewmodels/leadvisibilityvm.h"

#include "devices/defaultdevicemanager.h"
#include "devices/recordedsamplebuffer.h"
#include "session/ecgdocumenteditor.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "support/usersettingsfixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using C = ECGChannelNames;

class LeadVisibilityVMTest : public UserSettingsFixture
{
protected:
    void SetUp() override
    {
        UserSettingsFixture::SetUp();
        m_plot = std::make_unique<PlotVisualizationSettingsManager>(
            &m_editor, &m_devices, m_manager.get());
        m_vm = std::make_unique<LeadVisibilityVM>(m_plot.get());
    }

    // The editor is given the buffer's address and the plot manager the editor's, so declaration
    // order matters: members are built downwards and destroyed upwards, the view model first.
    RecordedSampleBuffer m_buffer { 100, nullptr };
    ECGDocumentEditor m_editor { &m_buffer, nullptr };
    DefaultDeviceManager m_devices;
    std::unique_ptr<PlotVisualizationSettingsManager> m_plot;
    std::unique_ptr<LeadVisibilityVM> m_vm;
};

TEST_F(LeadVisibilityVMTest, ToggleFlipsTheLeadAndEveryManagerChangeIsPassedOn)
{
    ASSERT_FALSE(m_vm->visibilitySettings().isEmpty());
    EXPECT_EQ(m_vm->visibilitySettings(), m_plot->currentVisibility());
    ASSERT_TRUE(m_plot->visibility(C::V1));
    QSignalSpy changed(m_vm.get(), &LeadVisibilityVM::settingsChanged);

    m_vm->ToggleVisibility(C::V1);
    EXPECT_FALSE(m_plot->visibility(C::V1));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_vm->visibilitySettings(), m_plot->currentVisibility());

    m_vm->ToggleVisibility(C::V1);
    EXPECT_TRUE(m_plot->visibility(C::V1));

    // A change made elsewhere reaches the menu too.
    m_plot->setVisibility(C::II, false);
    // Two toggles and the direct change make three.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(LeadVisibilityVMTest, ToggleOfALeadOutsideTheSystemOnlyAnnounces)
{
    const auto before = m_vm->visibilitySettings();
    QSignalSpy changed(m_vm.get(), &LeadVisibilityVM::settingsChanged);
    m_vm->ToggleVisibility(C::Dor);
    // The signal comes although the list stays equal, so it does not prove a change.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_vm->visibilitySettings(), before);
}

TEST_F(LeadVisibilityVMTest, AManagerDeletedFirstLeavesAnEmptyListAndAHarmlessToggle)
{
    m_plot.reset();
    EXPECT_TRUE(m_vm->visibilitySettings().isEmpty());
    m_vm->ToggleVisibility(C::I);
}

} // namespace
