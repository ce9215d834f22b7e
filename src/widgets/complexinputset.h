#pragma once

#include "model/decimalreader.h"

#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStyle>
#include <QVariant>

#include <cmath>
#include <optional>

// The text inputs of a complex editor and the parameters they show. Each
// input remembers the text of the value the record holds (the text it was
// last filled with, or the text last written from it), so a read-back parses
// only the inputs the user changed: the others keep their held values instead
// of coming back rounded to two decimals. An input whose changed text does
// not read keeps its held value and carries the dynamic property "invalid"
// until it reads or is refilled; the other inputs are written all the same.
template <typename Record, typename Type>
class ComplexInputSet
{
public:
    // `multiplier` turns a shown value into a held one (1000 for amplitudes
    // shown in millivolts and held in microvolts).
    void add(QLineEdit* edit, Type type, double multiplier)
    {
        m_fields.append({edit, type, multiplier, QString()});
    }

    QList<QLineEdit*> edits() const
    {
        QList<QLineEdit*> edits;
        for (const Field& field : m_fields)
            edits.append(field.edit);
        return edits;
    }

    QList<Type> types() const
    {
        QList<Type> types;
        for (const Field& field : m_fields)
            types.append(field.type);
        return types;
    }

    void fill(const Record& record)
    {
        for (Field& field : m_fields) {
            field.heldText = paramToString(record.getParameter(field.type) / field.multiplier);
            field.edit->setText(field.heldText);
            setInvalid(field.edit, false);
        }
    }

    void clear()
    {
        for (Field& field : m_fields) {
            field.heldText.clear();
            field.edit->clear();
            setInvalid(field.edit, false);
        }
    }

    // Puts every changed input that reads into `record`; true when one did.
    bool read(Record& record)
    {
        bool changed = false;
        for (Field& field : m_fields) {
            const QString text = field.edit->text();
            if (text == field.heldText) {
                setInvalid(field.edit, false);
                continue;
            }
            double value = record.getParameter(field.type);
            if (!tryReadParameter(text, field.multiplier, value)) {
                setInvalid(field.edit, true);
                continue;
            }
            setInvalid(field.edit, false);
            record.setParameter(field.type, value);
            field.heldText = text;
            changed = true;
        }
        return changed;
    }

    // Two decimals, '.' as the point, at least four characters wide.
    static QString paramToString(double value)
    {
        return QStringLiteral("%1").arg(value, 4, 'f', 2, QLatin1Char(' '));
    }

    // An empty text is 0; otherwise "," or "." as the decimal point, and a
    // text that does not read, or reads as no finite number, leaves `param`.
    static bool tryReadParameter(const QString& text, double multiplier, double& param)
    {
        if (text.isEmpty()) {
            param = 0.0;
            return true;
        }
        const std::optional<double> value = DecimalReader::read(text);
        if (!value || !std::isfinite(*value * multiplier))
            return false;
        param = *value * multiplier;
        return true;
    }

private:
    struct Field
    {
        QLineEdit* edit;
        Type type;
        double multiplier;
        QString heldText;
    };

    static void setInvalid(QLineEdit* edit, bool invalid)
    {
        if (edit->property("invalid").toBool() == invalid)
            return;
        edit->setProperty("invalid", invalid);
        // The style sheet's rule for the property applies after a re-polish.
        edit->style()->unpolish(edit);
        edit->style()->polish(edit);
        edit->update();
    }

    QList<Field> m_fields;
};
