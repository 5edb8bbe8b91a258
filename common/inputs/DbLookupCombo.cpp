/*
 * Fills a combo box from a list dataset, keeping each key as item data behind its text. Loading
 * looks for the entry with the field's key, and only a user's pick stores one, since activated is
 * not emitted by setCurrentIndex.
 */
#include "DbLookupCombo.h"

#include "Dataset.h"

DbLookupCombo::DbLookupCombo(QWidget *parent)
    : QComboBox(parent), m_link(this, [this](const QVariant &v) { load(v); })
{
    addItem(QString(), QVariant());
    connect(this, &QComboBox::activated, this, &DbLookupCombo::onActivated);
}

void DbLookupCombo::bind(Dataset *dataset, const QString &field)
{
    m_link.bind(dataset, field);
}

void DbLookupCombo::setList(Dataset *list, const QString &keyField, const QString &displayField)
{
    clear();
    addItem(QString(), QVariant());
    if (list) {
        const int k = list->indexOf(keyField);
        const int d = list->indexOf(displayField);
        // A missing key field leaves just the empty entry; a missing display field shows the keys.
        for (int r = 0; k >= 0 && r < list->rowCount(); ++r) {
            const QVariant key = list->value(r, k);
            addItem(d >= 0 ? list->value(r, d).toString() : key.toString(), key);
        }
    }
    m_link.reload();
}

QVariant DbLookupCombo::currentKey() const
{
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

void DbLookupCombo::load(const QVariant &value)
{
    int at = 0;
    if (!value.isNull()) {
        // Entry 0 is skipped because its null key converts to 0 and would be taken for a real key
        // of 0.
        for (int i = 1; i < count(); ++i) {
            if (itemData(i).toLongLong() == value.toLongLong()) {
                at = i;
                break;
            }
        }
    }
    setCurrentIndex(at);
}

void DbLookupCombo::onActivated(int index)
{
    m_link.store(index <= 0 ? QVariant() : itemData(index));
}
