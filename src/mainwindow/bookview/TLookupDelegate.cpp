/*
 * Item delegate whose cell editor is a combo box. It lists an empty entry, then the result field's
 * value for every row of the field's lookup data set. The entry matching the cell's shown text is
 * preselected, and the chosen text goes back to the model through setData with EditRole.
 */
#include "TLookupDelegate.h"

#include "TMemoryData.h"

#include <QComboBox>

TLookupDelegate::TLookupDelegate(TField* field, QObject* parent)
    : QStyledItemDelegate(parent), m_field(field) {}

QWidget* TLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex&) const {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("lookupEditor"));
    // The leading empty entry lets the user clear the cell.
    box->addItem(QString());
    TMemoryData* list = m_field->lookupDataSet;
    const TField* result = list ? list->findField(m_field->lookupResultField) : nullptr;
    // Lookup rows count from 1. Without a lookup set, or with no such result field, the box offers
    // only the empty entry.
    for (int r = 1; result && r <= list->recordCount(); ++r)
        box->addItem(list->valueAt(r, result).toString());
    return box;
}

void TLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = static_cast<QComboBox*>(editor);
    // Text that is not in the list gives -1, and std::max turns that into 0, the empty entry.
    box->setCurrentIndex(std::max(box->findText(index.data(Qt::DisplayRole).toString()), 0));
}

void TLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}
