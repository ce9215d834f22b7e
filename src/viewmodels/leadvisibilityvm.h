#pragma once

#include "model/ecgenumerations.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

class PlotVisualizationSettingsManager;

// Which leads the graph draws, for the main window's lead menu: the
// (lead, visible) pairs of the current lead system and a toggle per lead,
// over the plot visualization settings. Every change of those settings, the
// view model's own toggles included, reaches its users as settingsChanged().
// GUI thread only.
class LeadVisibilityVM : public QObject
{
    Q_OBJECT
public:
    // A null manager stands for the program's one; it is not owned.
    explicit LeadVisibilityVM(
        PlotVisualizationSettingsManager* manager = nullptr, QObject* parent = nullptr);

    // One pair per channel of the current lead system, in the manager's
    // order; empty when the manager is gone.
    QList<QPair<ECGChannelNames, bool>> visibilitySettings() const;

signals:
    void settingsChanged();

public slots:
    void ToggleVisibility(ECGChannelNames channel);

private slots:
    void OnVisualizationSettingsChanged();

private:
    QPointer<PlotVisualizationSettingsManager> m_manager;
};
