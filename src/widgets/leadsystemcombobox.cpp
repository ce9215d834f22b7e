/*
 * Leaves painting empty, while input and selection still come from QComboBox.
 */
#include "widgets/leadsystemcombobox.h"

LeadSystemComboBox::LeadSystemComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void LeadSystemComboBox::paintEvent(QPaintEvent*)
{
}
