#pragma once

#include <QComboBox>
#include <QVariant>

// The database dialogs keep a combo item's value as its user data and read
// and select items by that value, never by position or text.

// The current item's value as T: `defaultValue` when there is no current
// item or its data cannot convert to T.
template <typename T>
T getComboBoxValue(const QComboBox* combo, const T& defaultValue)
{
    const QVariant data = combo->currentData(Qt::UserRole);
    if (!data.canConvert<T>())
        return defaultValue;
    return data.value<T>();
}

// Makes current the first item whose value converts to T and equals `value`;
// without one the current item stays.
template <typename T>
void setComboBoxValue(QComboBox* combo, const T& value)
{
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i, Qt::UserRole);
        if (data.canConvert<T>() && data.value<T>() == value) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}
