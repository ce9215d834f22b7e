#pragma once

#include "widgets/complexinputset.h"

#include <QComboBox>
#include <QPointer>
#include <QStringLiteral>
#include <QWidget>

// What the global and local complex editors do alike with their view model:
// the complex chooser (item k shows k + 1 and carries the id k), filling and
// reading back the inputs, and enabling the editor while there is something
// to edit (emptying the inputs otherwise). The editor's slots call here.
template <typename VM, typename Record, typename Type>
class ComplexEditorBinding
{
public:
    using Getter = Record (VM::*)() const;

    ComplexEditorBinding(QWidget* editor, Getter current)
        : m_editor(editor)
        , m_current(current)
    { }

    // The editor's form makes the chooser; set before any view model.
    void setChooser(QComboBox* chooser) { m_chooser = chooser; }

    ComplexInputSet<Record, Type>& inputs() { return m_inputs; }
    VM* vm() const { return m_vm; }
    void setVM(VM* vm) { m_vm = vm; }

    void complexCountChanged()
    {
        if (!m_vm)
            return;
        m_chooser->clear();
        const int count = m_vm->complexCount();
        for (int i = 0; i < count; ++i)
            m_chooser->addItem(QStringLiteral("%1").arg(i + 1), i);
    }

    // -1 leaves no item chosen.
    void complexIdChanged(int id) { m_chooser->setCurrentIndex(id); }

    void complexIdSet(int id)
    {
        if (m_vm)
            m_vm->setComplexId(id);
    }

    void editableChanged()
    {
        if (!m_vm)
            return;
        const bool editable = m_vm->isEditable();
        m_editor->setEnabled(editable);
        if (!editable)
            m_inputs.clear();
    }

    void fillInputs()
    {
        if (m_vm)
            m_inputs.fill((m_vm->*m_current)());
    }

    // The values the editor does not show travel along unchanged.
    void readInputs()
    {
        if (!m_vm)
            return;
        Record record = (m_vm->*m_current)();
        if (m_inputs.read(record))
            m_vm->setCurrentParameters(record);
    }

private:
    QWidget* m_editor;
    QComboBox* m_chooser = nullptr;
    Getter m_current;
    QPointer<VM> m_vm;
    ComplexInputSet<Record, Type> m_inputs;
};
