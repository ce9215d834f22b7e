#pragma once

#include "settings/plotobjectsettings.h"

#include <QObject>

// Holds the current plot object settings and announces every change. Used
// from the GUI thread only.
class PlotObjectSettingsManager : public QObject
{
    Q_OBJECT
public:
    // Tests create their own managers; the program uses instance().
    explicit PlotObjectSettingsManager(QObject* parent = nullptr);

    // The process-wide manager, created on the first call without a parent
    // and never destroyed.
    static PlotObjectSettingsManager* instance();

    PlotObjectSettings currentSettings() const;

public slots:
    // Makes `settings` current and emits settingsChanged(), also when nothing
    // changed.
    void setPlotObjectSettings(PlotObjectSettings settings);

signals:
    void settingsChanged();

private:
    PlotObjectSettings m_settings;
};
