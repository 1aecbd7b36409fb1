#pragma once

#include "TPermissionItem.h"

#include <map>
#include <utility>
#include <vector>

// Row permissions kept in ascending (TableId, RowId) order, one item per pair; while Loading the
// items are appended as the reading query delivers them, already in that order.
class TPermissionCollection {
public:
    bool Loading = false;

    // Halving search; when absent, index is the insertion position.
    bool Find(qint32 tableId, qint32 rowId, int& index) const;
    TPermissionItem* FindItem(qint32 tableId, qint32 rowId);
    // Sets the actions of a pair, keeping each item's state for saving (see the transitions).
    void SetPermission(qint32 tableId, qint32 rowId, TActionSet actions);

    int count() const;
    const TPermissionItem& items(int i) const;
    void clear();
    void assign(const TPermissionCollection& other);

private:
    using Key = std::pair<qint32, qint32>;
    // Pairs added since the items were last read by position wait here in their order, so that
    // ticking a branch of N records costs N log N instead of N insertions into the middle.
    void mergeAdded() const;

    mutable std::vector<TPermissionItem> m_items;
    mutable std::map<Key, TPermissionItem> m_added;
};
