/*
 * Passes a check box's toggles to its field and shows the field's value as the box's state.
 */
#include "DbCheckBox.h"

DbCheckBox::DbCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading) m_link.store(on ? 1 : 0);
    });
}

void DbCheckBox::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

void DbCheckBox::load(const QVariant &value)
{
    // setChecked can emit toggled; without the flag, loading 5 would store 1 over it.
    m_loading = true;
    setChecked(!value.isNull() && value.toLongLong() != 0);
    m_loading = false;
}
