#pragma once

#include <QDialog>
#include <QPointer>
#include <QSizeF>
#include <QString>

class ScreenCalibrationVM;

namespace Ui {
class ScreenCalibrationDialog;
}

// Finds the screen's pixel density: the user measures the cross on the left
// with a ruler and types the two lengths; the densities they give go to the
// view model, and the cross on the right is drawn at them for a check. The
// dialog stores nothing itself: the densities live in the view model.
class ScreenCalibrationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ScreenCalibrationDialog(QWidget* parent = nullptr);
    ~ScreenCalibrationDialog() override;

    // The view model holds usable densities only (an unusable stored one
    // starts at its fallback), which the dialog opens at.
    void setViewModel(ScreenCalibrationVM* viewModel);

public slots:
    void OnSettingsChanged();
    void OnMeasuredWidthSet(const QString& value);
    void OnMeasurementHeightSet(const QString& value);
    void OnMeasuredSizeChange(const QSizeF& size);
    void OnCalibratedSizeChange(const QSizeF& size);

protected:
    void changeEvent(QEvent* event) override;

private:
    QSizeF m_calibratedSize;
    bool m_calibratedSizeShown = false;
    // The densities read with their unit until the first settings change.
    bool m_densityUnitShown = false;
    Ui::ScreenCalibrationDialog* ui;
    QPointer<ScreenCalibrationVM> m_viewModel;
};
