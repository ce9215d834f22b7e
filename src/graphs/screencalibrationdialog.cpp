/*
 * Turns the two lengths a user types into pixel densities. A typed text goes through densityOf()
 * with the figure's size in pixels to the view model, whose settingsChanged runs
 * OnSettingsChanged(), which relabels the densities and redraws the check figure. The figures in
 * turn report their sizes, which fill the length fields and the description. This does not feed
 * back into the densities, because the handlers listen to textEdited, which QLineEdit emits for
 * user edits but not for setText().
 */
#include "graphs/screencalibrationdialog.h"

#include "model/decimalreader.h"
#include "settings/screenresolutionsettings.h"
#include "ui_screencalibrationdialog.h"
#include "viewmodels/screencalibrationvm.h"

#include <QEvent>

#include <optional>

namespace {

// Six significant digits without trailing zeros: 3.7795275 reads "3.77953" and 4.0 reads "4".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// The density a typed length gives at `pixels`, when the text reads as a
// positive number, the figure has a positive size, and the density is one the
// graphs can use. (A figure too small for the canvas has a size of 0 or less,
// which over a negative length would give a positive density.)
std::optional<double> densityOf(const QString& text, double pixels)
{
    const std::optional<double> mm = DecimalReader::read(text);
    // The negated comparisons also turn NaN away. For example "100" over 400 pixels gives 4 pixels
    // per millimetre, while "0" and "-5" give nothing.
    if (!mm || !(*mm > 0.0) || !(pixels > 0.0))
        return std::nullopt;
    const double density = pixels / *mm;
    if (!ScreenResolutionSettings::isUsableDensity(density))
        return std::nullopt;
    return density;
}

} // namespace

ScreenCalibrationDialog::ScreenCalibrationDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ScreenCalibrationDialog)
{
    ui->setupUi(this);
    connect(ui->measureShape, &QwtMeasureShapeWidget::measuredSizeChanged, this,
            &ScreenCalibrationDialog::OnMeasuredSizeChange);
    connect(ui->calibratedShape, &QwtCalibratedShapeWidget::calibratedSizeChanged, this,
            &ScreenCalibrationDialog::OnCalibratedSizeChange);
}

ScreenCalibrationDialog::~ScreenCalibrationDialog()
{
    delete ui;
}

void ScreenCalibrationDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi() puts the form's own texts back, so the texts composed at run time have
        // to be set after it.
        ui->retranslateUi(this);
        if (m_calibratedSizeShown)
            OnCalibratedSizeChange(m_calibratedSize);
        if (m_densityUnitShown && m_viewModel) {
            ui->labelHVal->setText(tr("%1 пикс/мм").arg(number(m_viewModel->hRes())));
            ui->labelVVal->setText(tr("%1 пикс/мм").arg(number(m_viewModel->vRes())));
        }
    }
    QDialog::changeEvent(event);
}

void ScreenCalibrationDialog::setViewModel(ScreenCalibrationVM* viewModel)
{
    // The old view model must stop calling this dialog before the pointer moves on. With a null
    // argument the dialog is left without one, and the edit handlers then return early.
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (!viewModel)
        return;
    connect(viewModel, &ScreenCalibrationVM::settingsChanged, this,
            &ScreenCalibrationDialog::OnSettingsChanged);

    const double h = viewModel->hRes();
    const double v = viewModel->vRes();
    const CalibrationDrawingSettings d = viewModel->calibrationDrawSettings();
    // A length at density d.hRes() is converted to the length the same pixels take at h: 100 at 4
    // pixels per millimetre is 400 pixels, which at 5 is 80.
    ui->editWidth->setText(number(d.hRes() * d.drawWidth() / h));
    ui->editHeight->setText(number(d.vRes() * d.drawHeight() / v));
    ui->labelHVal->setText(tr("%1 пикс/мм").arg(number(h)));
    ui->labelVVal->setText(tr("%1 пикс/мм").arg(number(v)));
    m_densityUnitShown = true;
    ui->btnBind->setCheckable(true);
    ui->btnBind->setChecked(viewModel->linked());

    ui->measureShape->setHRes(h);
    ui->measureShape->setVRes(v);
    ui->calibratedShape->setHRes(h);
    ui->calibratedShape->setVRes(v);

    disconnect(ui->editWidth, &QLineEdit::textEdited, this, nullptr);
    disconnect(ui->editHeight, &QLineEdit::textEdited, this, nullptr);
    // The receiver of clicked is the view model, not this dialog, so every receiver is dropped.
    // Otherwise a second call would leave the button driving the earlier view model too.
    disconnect(ui->btnBind, &QPushButton::clicked, nullptr, nullptr);
    connect(ui->editWidth, &QLineEdit::textEdited, this,
            &ScreenCalibrationDialog::OnMeasuredWidthSet);
    connect(ui->editHeight, &QLineEdit::textEdited, this,
            &ScreenCalibrationDialog::OnMeasurementHeightSet);
    connect(ui->btnBind, &QPushButton::clicked, viewModel, &ScreenCalibrationVM::setLinked);
}

void ScreenCalibrationDialog::OnMeasuredWidthSet(const QString& value)
{
    if (!m_viewModel)
        return;
    // A text that gives no density, such as a half-typed number, leaves the last density and the
    // other field as they are.
    const std::optional<double> density = densityOf(value, ui->measureShape->figureWidth());
    if (!density)
        return;
    m_viewModel->setHRes(*density);
    // The pointer is tested again because handlers run by setHRes() could have cleared it. When
    // linked, the other field takes the text exactly as typed, and setText() does not start
    // OnMeasurementHeightSet() in turn.
    if (m_viewModel && m_viewModel->linked() && ui->editHeight->text() != value)
        ui->editHeight->setText(value);
}

void ScreenCalibrationDialog::OnMeasurementHeightSet(const QString& value)
{
    if (!m_viewModel)
        return;
    // The height is measured against the vertical pixels: "75" for 300 pixels gives 4.
    const std::optional<double> density = densityOf(value, ui->measureShape->figureHeight());
    if (!density)
        return;
    m_viewModel->setVRes(*density);
    if (m_viewModel && m_viewModel->linked() && ui->editWidth->text() != value)
        ui->editWidth->setText(value);
}

void ScreenCalibrationDialog::OnSettingsChanged()
{
    if (!m_viewModel)
        return;
    const ScreenResolutionSettings settings = m_viewModel->currentSettings();
    // From here on the labels are plain numbers, and the flag keeps changeEvent() from putting the
    // unit back.
    m_densityUnitShown = false;
    ui->labelHVal->setText(QStringLiteral("%1").arg(number(settings.pxPerMMX())));
    ui->labelVVal->setText(QStringLiteral("%1").arg(number(settings.pxPerMMY())));
    // The figure being measured is not given the new densities here; its size reports rewrite both
    // length fields.
    ui->calibratedShape->setHRes(settings.pxPerMMX());
    ui->calibratedShape->setVRes(settings.pxPerMMY());
    ui->calibratedShape->update();
}

void ScreenCalibrationDialog::OnMeasuredSizeChange(const QSizeF& size)
{
    ui->editWidth->setText(number(size.width()));
    ui->editHeight->setText(number(size.height()));
}

void ScreenCalibrationDialog::OnCalibratedSizeChange(const QSizeF& size)
{
    // Kept so that changeEvent() can compose the sentence again in the new language.
    m_calibratedSize = size;
    m_calibratedSizeShown = true;
    ui->verifyDescLabel->setText(tr("Размеры данной фигуры должны быть %1 x %2 мм")
                                     .arg(number(size.width()), number(size.height())));
}
