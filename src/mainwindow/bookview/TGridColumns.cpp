/*
 * Sets which columns a TDBGrid shows, in what order and under what titles, from a TGridColumn
 * list.
 */
#include "TGridColumns.h"

#include "TDBGrid.h"
#include "TMemoryData.h"

#include <QHeaderView>

void TGridColumns::show(TDBGrid& grid, const std::vector<TGridColumn>& columns) {
    TMemoryData& list = *grid.data();
    QHeaderView* header = grid.horizontalHeader();
    // Every field column is hidden first, so only the listed fields end up shown.
    for (int i = 0; i < list.fieldCount(); ++i)
        grid.setColumnHidden(i, true);
    int visual = 0;
    for (const TGridColumn& column : columns) {
        TField* f = list.findField(QString::fromUtf8(column.field));
        if (!f)
            continue;
        f->setDisplayLabel(QString::fromUtf8(column.caption));
        f->hint = QString::fromUtf8(column.hint);
        grid.setColumnHidden(f->index(), false);
        // Each field that is found takes the next visual slot. If the second listed field is
        // missing, the third moves to slot 1.
        header->moveSection(header->visualIndex(f->index()), visual++);
    }
    if (list.active())
        list.first();
    // A saved layout wins. Columns are sized to their values only when none could be restored.
    if (!grid.restoreLayout())
        grid.sizeColumnsToValues();
}
