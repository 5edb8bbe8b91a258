/*
 * Carries values both ways between an input and a dataset field. Dataset signals lead to reload,
 * which hands the field's value to the loader; typed values go through store into the pending row.
 */
#include "FieldLink.h"

#include "Dataset.h"
#include "ErrorReport.h"

#include <QWidget>

FieldLink::FieldLink(QWidget *input, Loader load) : QObject(input), m_input(input), m_load(std::move(load)) {}

void FieldLink::bind(Dataset *dataset, const QString &field)
{
    // Otherwise signals of the previously bound dataset would still reload this input.
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_field = field;
    if (!dataset) return;
    connect(dataset, &Dataset::wasReset, this, &FieldLink::reload);
    connect(dataset, &Dataset::currentRowChanged, this, &FieldLink::reload);
    connect(dataset, &Dataset::stateChanged, this, &FieldLink::reload);
    connect(dataset, &Dataset::rowUpdated, this, &FieldLink::reload);
    connect(dataset, &Dataset::fieldChanged, this, [this](const QString &name) {
        // What the user typed is already shown; only values set by code are loaded.
        if (!m_storing && name == m_field) reload();
    });
    reload();
}

int FieldLink::fieldSize() const
{
    if (!m_dataset) return 0;
    const int c = m_dataset->indexOf(m_field);
    return c < 0 ? 0 : m_dataset->column(c).size;
}

void FieldLink::store(const QVariant &value)
{
    if (!m_dataset) return;
    const Dataset::State s = m_dataset->state();
    if (s != Dataset::State::Insert && s != Dataset::State::Edit) return;
    // While this is set, the fieldChanged handler in bind skips the reload, which would replace
    // the text under the user's cursor.
    m_storing = true;
    guarded(m_input, [&] { m_dataset->setFieldValue(m_field, value); });
    // Reached after a failed write too, since guarded catches what setFieldValue throws.
    m_storing = false;
}

void FieldLink::reload()
{
    m_load(m_dataset ? m_dataset->fieldValue(m_field) : QVariant());
}
