/*
 * Keeps the set of leads the ECG plot shows and turns it, with the paper and channel preferences,
 * into placed rows for drawing. The lead system comes from the loaded record when there is one and
 * from the user settings otherwise; sampling figures come from the record, then from the connected
 * device, and otherwise stay at 1. Changes of record, user settings or device connection all end
 * in updateSettings(), which converts the visibility set to the lead system now in force and
 * announces settingsChanged(). The result is read back through currentPlotSettings() or
 * currentVisibility(). Scrolling, offset and Y range are passed on as signals without being
 * stored.
 */
#include "session/plotvisualizationsettingsmanager.h"

#include "devices/compounddevice.h"
#include "devices/defaultdevicemanager.h"
#include "session/ecgdocumenteditor.h"
#include "settings/usersettingsmanager.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {

// The leads shown by default in each lead system, in the order they are
// switched on.
QList<ECGChannelNames> defaultLeads(
    ECGLeadSystems system, const QList<ECGChannelNames>& customLeads)
{
    using C = ECGChannelNames;
    switch (system) {
    case ECGLeadSystems::Standard:
        return { C::I, C::II, C::III, C::aVR, C::aVL, C::aVF, C::V1, C::V2, C::V3, C::V4, C::V5,
            C::V6 };
    case ECGLeadSystems::Cabrera:
        return { C::aVL, C::I, C::invAVR, C::II, C::aVF, C::III };
    case ECGLeadSystems::Nab:
        return { C::Ant, C::Dor, C::Inf };
    case ECGLeadSystems::Frank:
        // Channels past the last named one; no conversion holds them.
        return { static_cast<C>(22), static_cast<C>(23), static_cast<C>(24) };
    case ECGLeadSystems::Slopak:
        return { C::S1, C::S2, C::S3, C::S4 };
    case ECGLeadSystems::Custom:
        return customLeads;
    // With an empty list loadSettings() switches nothing back on after hiding the current leads.
    default:
        return {};
    }
}

} // namespace

PlotVisualizationSettingsManager* PlotVisualizationSettingsManager::instance()
{
    // Built on the first call and never deleted, so no destructor runs at program exit.
    static PlotVisualizationSettingsManager* manager = new PlotVisualizationSettingsManager();
    return manager;
}

// A null editor, device manager or settings manager is replaced by the shared instance. The body
// makes connections and nothing else: no lead system is applied until one of these signals arrives
// or a caller uses loadSettings().
PlotVisualizationSettingsManager::PlotVisualizationSettingsManager(ECGDocumentEditor* editor,
    DefaultDeviceManager* devices, UserSettingsManager* userSettings, QObject* parent)
    : QObject(parent)
    , m_editor(editor ? editor : ECGDocumentEditor::Instance())
    , m_devices(devices ? devices : DefaultDeviceManager::instance())
    , m_userSettings(userSettings ? userSettings : UserSettingsManager::instance())
{
    connect(m_userSettings, &UserSettingsManager::settingsChanged, this,
        &PlotVisualizationSettingsManager::OnUserSettingsChanged);
    connect(m_editor, &ECGDocumentEditor::documentCreated, this,
        &PlotVisualizationSettingsManager::OnDocumentChanges);
    connect(m_editor, &ECGDocumentEditor::documentLoaded, this,
        &PlotVisualizationSettingsManager::OnDocumentChanges);
    connect(m_editor, &ECGDocumentEditor::documentClosed, this,
        &PlotVisualizationSettingsManager::OnDocumentChanges);
    // Queued, so the slot runs from the event loop after the emitter has returned, and
    // updateSettings() sees the device as it is at that later moment.
    connect(m_devices, &DefaultDeviceManager::connectionStateChanged, this,
        &PlotVisualizationSettingsManager::OnDeviceConnectionChanged, Qt::QueuedConnection);
}

bool PlotVisualizationSettingsManager::hasRecord() const
{
    // An editor holding an empty record counts as having none, which sends the callers to their
    // device or user settings fallback.
    return m_editor && !m_editor->isEmpty();
}

CompoundDevice* PlotVisualizationSettingsManager::connectedDevice() const
{
    return m_devices ? m_devices->connectedDevice() : nullptr;
}

LeadSystemConversion PlotVisualizationSettingsManager::currentConversion() const
{
    if (hasRecord())
        return m_editor->documentLeadSystem();
    if (m_userSettings)
        return m_userSettings->userSettings().ecgPreferenceSettings().GetLeadSystemConversion();
    return LeadSystemConversion();
}

bool PlotVisualizationSettingsManager::visibility(ECGChannelNames lead) const
{
    return m_visibility.leadVisibility(lead, false);
}

double PlotVisualizationSettingsManager::plotSpeed() const
{
    const UserSettings settings = m_userSettings ? m_userSettings->userSettings() : UserSettings();
    return settings.ecgThermalPrinterSettings().speed();
}

QList<QPair<ECGChannelNames, bool>> PlotVisualizationSettingsManager::currentVisibility() const
{
    QList<QPair<ECGChannelNames, bool>> result;
    for (const ECGChannelNames lead : currentConversion().channelTypes())
        result.append(qMakePair(lead, m_visibility.leadVisibility(lead, false)));
    return result;
}

QList<LeadPlotSettings> PlotVisualizationSettingsManager::currentPlotSettings(bool all) const
{
    const UserSettings settings = m_userSettings ? m_userSettings->userSettings() : UserSettings();
    const ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
    const ECGThermalPrinterSettings paper = settings.ecgThermalPrinterSettings();
    const LeadSystemConversion conversion = currentConversion();

    // Stays 1 when there is neither a record nor a device; an open record takes precedence over a
    // connected device.
    int respirationStep = 1;
    if (hasRecord()) {
        respirationStep = m_editor->documentRheographyStep();
    } else if (const QPointer<CompoundDevice> device = connectedDevice()) {
        respirationStep = device->rheographyStep();
    }

    const QList<ECGChannelNames> candidates
        = all ? conversion.channelTypes() : m_visibility.visibleLeads();
    const double distance = paper.plotDistance();
    // The top row starts at the total height rounded up to a multiple of 5: 12 candidates at
    // distance 12 need 144, so y starts at 145 and the next rows sit at 133, 121 and so on. With
    // `all` the count includes hidden leads, but these are skipped below without using up a row,
    // so the visible ones stay packed at the top.
    double y = std::ceil(candidates.size() * distance / 5.0) * 5.0;

    QList<LeadPlotSettings> rows;
    for (const ECGChannelNames lead : candidates) {
        if (all && !m_visibility.leadVisibility(lead, false))
            continue;
        // Preferences are looked up under the raw channel, not the displayed lead, so leads that
        // share a raw channel share its plot settings. Respiration differs from the other channels
        // in both its scale and its sample step.
        const ECGChannelNames raw = conversion.rawChannel(lead);
        const bool respiration = raw == ECGChannelNames::Resp;
        rows.append(LeadPlotSettings(lead, raw, preferences.ecgPlotSettings(raw), y,
            respiration ? paper.respCoeff() : paper.sensitivity(),
            respiration ? respirationStep : 1));
        y -= distance;
    }
    return rows;
}

void PlotVisualizationSettingsManager::loadSettings()
{
    // Everything in the current lead system is hidden first, so that leads switched on earlier
    // don't remain beside the defaults. Each call emits settingsChanged(), so listeners also see
    // the states in between: six leads hidden and six shown make twelve signals.
    for (const QPair<ECGChannelNames, bool>& entry : currentVisibility())
        setVisibility(entry.first, false);

    // The row follows the conversion the leads were built from, so a lead
    // system without a conversion of its own shows the leads of the one used
    // in its place.
    if (!m_userSettings)
        return;
    const ECGPreferenceSettings preferences
        = m_userSettings->userSettings().ecgPreferenceSettings();
    const ECGLeadSystems system = m_userSettings->getLeadSystemConversion(true).leadSystemType();
    for (const ECGChannelNames lead : defaultLeads(system, preferences.customLeads()))
        setVisibility(lead, true);
}

void PlotVisualizationSettingsManager::setVisibility(
    ECGChannelNames leadSystemChannel, bool isVisible)
{
    m_visibility.setLeadVisibility(leadSystemChannel, isVisible);
    // Emitted even when the lead already had this visibility.
    emit settingsChanged();
}

void PlotVisualizationSettingsManager::toggleVisibility(ECGChannelNames leadSystemChannel)
{
    m_visibility.toggleLeadVisibility(leadSystemChannel);
    emit settingsChanged();
}

void PlotVisualizationSettingsManager::setYRange(
    double yMin, double yMax, QRectF mainGraphBounds, QSize mainGraphSize)
{
    emit yRangeChanged(yMin, yMax, mainGraphBounds, mainGraphSize);
}

void PlotVisualizationSettingsManager::setGraphBounds(QRectF bounds)
{
    m_graphBounds = bounds;
    // A zero or negative width keeps the previous sample count, yet the bounds are still stored
    // and announced.
    if (bounds.width() > 0) {
        const double speed = plotSpeed();
        // Without a record or a device the count is simply width divided by speed.
        int frequency = 1;
        if (hasRecord()) {
            frequency = m_editor->documentSamplingFrequency();
        } else if (const QPointer<CompoundDevice> device = connectedDevice()) {
            frequency = device->baseSamplingFrequency();
        }
        // A speed that is not a positive number, or a count no int holds,
        // leaves the number as it was.
        const double samples = bounds.width() / speed * frequency;
        // For example, width 250 at speed 25 and frequency 500 gives 250 / 25 * 500 = 5000
        // samples. The checks must come before the cast, because converting a NaN, an infinity or
        // an out-of-range double to int is undefined behaviour.
        if (speed > 0 && std::isfinite(speed) && std::isfinite(samples)
            && std::fabs(samples) < static_cast<double>(std::numeric_limits<int>::max())) {
            m_numVisibleSamples = static_cast<int>(samples);
        } else {
            qDebug() << "PlotVisualizationSettingsManager::setGraphBounds: speed" << speed
                     << "and frequency" << frequency << "give no sample count; it stays"
                     << m_numVisibleSamples;
        }
    }
    emit graphBoundsChanged(bounds);
}

void PlotVisualizationSettingsManager::scrollGraph(double dx, double dy)
{
    emit viewScroll(dx, dy);
}

void PlotVisualizationSettingsManager::setOffset(double x, double y)
{
    emit offsetChanged(x, y);
}

void PlotVisualizationSettingsManager::setGlobalScale(double value)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative values;
    // the old scale then stays and no signal is sent.
    if (!(value > 0))
        return;
    m_globalScale = value;
    emit settingsChanged();
}

void PlotVisualizationSettingsManager::OnUserSettingsChanged()
{
    updateSettings();
}

void PlotVisualizationSettingsManager::OnDocumentChanges(
    ECGDocumentEditor* pEditor, ECGDocument* pDocument)
{
    Q_UNUSED(pEditor)
    Q_UNUSED(pDocument)
    updateSettings();
}

void PlotVisualizationSettingsManager::OnDeviceConnectionChanged()
{
    updateSettings();
}

void PlotVisualizationSettingsManager::updateSettings()
{
    LeadSystemConversion conversion;
    if (hasRecord()) {
        conversion = m_editor->documentLeadSystem();
    } else if (m_userSettings) {
        const QPointer<CompoundDevice> device = connectedDevice();
        // With no device connected rheography is taken as present; a connected device decides it
        // for itself.
        conversion
            = m_userSettings->getLeadSystemConversion(device ? device->hasRheography() : true);
    }
    // The conversion yields a new set that replaces the old one, and it has to be in place before
    // the signal, since listeners may read the visibility straight away.
    m_visibility = m_visibility.ConvertToNewLeadSystem(conversion);
    emit settingsChanged();
}
