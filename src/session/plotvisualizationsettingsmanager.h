#pragma once

#include "model/ecgenumerations.h"
#include "model/leadsystemconversion.h"
#include "settings/leadplotsettings.h"
#include "settings/leadvisibilitysettings.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRectF>
#include <QSize>

class CompoundDevice;
class DefaultDeviceManager;
class ECGDocument;
class ECGDocumentEditor;
class UserSettingsManager;

// What the ECG graphs show and where: which leads of the current lead system
// are visible, the rows of their curves, the global zoom, the paper area the
// main graph shows and how many samples fit across it. The lead system is the
// record's while the editor holds one, else the user's (narrowed by the
// connected device's respiration). It also passes a few view events between
// the graphs. Nothing here is stored in a file. GUI thread only.
class PlotVisualizationSettingsManager : public QObject
{
    Q_OBJECT
public:
    // Created on first use without a parent over the program's editor, device
    // manager and user settings; never destroyed.
    static PlotVisualizationSettingsManager* instance();

    // A null collaborator stands for the program's one.
    explicit PlotVisualizationSettingsManager(ECGDocumentEditor* editor = nullptr,
        DefaultDeviceManager* devices = nullptr, UserSettingsManager* userSettings = nullptr,
        QObject* parent = nullptr);

    // The lead's flag; false for a lead the current system lacks.
    bool visibility(ECGChannelNames lead) const;
    double globalScale() const { return m_globalScale; }
    // The user's paper speed in mm/s.
    double plotSpeed() const;
    int numVisibleSamples() const { return m_numVisibleSamples; }
    QRectF graphBounds() const { return m_graphBounds; }
    // (lead, visible) for every lead of the current conversion, in its order.
    QList<QPair<ECGChannelNames, bool>> currentVisibility() const;
    // One row per visible lead, top row first, one plot distance apart. With
    // `all` the top leaves room for every lead of the system and the rows
    // follow the system's order; without, room for the visible leads only, in
    // channel-number order.
    QList<LeadPlotSettings> currentPlotSettings(bool all) const;
    // Hides every lead, then shows the default leads of the user's lead
    // system (respiration stays hidden).
    void loadSettings();

public slots:
    // Both emit settingsChanged(), also for a lead the system lacks.
    void setVisibility(ECGChannelNames leadSystemChannel, bool isVisible);
    void toggleVisibility(ECGChannelNames leadSystemChannel);
    void setYRange(double yMin, double yMax, QRectF mainGraphBounds, QSize mainGraphSize);
    // Stores the paper area (mm) of the main graph and, for a positive width,
    // the number of samples the paper speed lets fit across it.
    void setGraphBounds(QRectF bounds);
    void scrollGraph(double dx, double dy);
    void setOffset(double x, double y);
    // A value not greater than 0 is ignored.
    void setGlobalScale(double value);
    void OnUserSettingsChanged();
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void OnDeviceConnectionChanged();
    // Follows the lead system in use: leads that stay keep their flags, new
    // ones are visible, the others are dropped.
    void updateSettings();

signals:
    void settingsChanged();
    void yRangeChanged(double yMin, double yMax, QRectF mainGraphBounds, QSize mainGraphSize);
    void graphBoundsChanged(QRectF bounds);
    void viewScroll(double dx, double dy);
    void offsetChanged(double x, double y);

private:
    bool hasRecord() const;
    CompoundDevice* connectedDevice() const;
    // The record's conversion while the editor holds one, else the user's.
    LeadSystemConversion currentConversion() const;

    QPointer<ECGDocumentEditor> m_editor;
    QPointer<DefaultDeviceManager> m_devices;
    QPointer<UserSettingsManager> m_userSettings;

    LeadVisibilitySettings m_visibility { LeadSystemConversion() };
    QRectF m_graphBounds { 0.0, 0.0, 0.0, 0.0 };
    int m_numVisibleSamples = 0;
    double m_globalScale = 1.0;
};
