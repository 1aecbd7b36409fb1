/*
 * Keeps row permissions in a vector sorted by (TableId, RowId) plus a map of pairs added outside
 * loading. Reads by position and Find first merge the map into the vector; FindItem looks in both
 * without merging. SetPermission drives each item's state: New for added pairs, Changed or Emptied
 * for loaded ones.
 */
#include "TPermissionCollection.h"

#include <algorithm>

namespace {

bool lessThan(const TPermissionItem& item, qint32 tableId, qint32 rowId) {
    return item.TableId < tableId || (item.TableId == tableId && item.RowId < rowId);
}

// The first item not before the pair, in the sorted items.
std::vector<TPermissionItem>::iterator lowerBound(std::vector<TPermissionItem>& items, qint32 tableId,
                                                  qint32 rowId) {
    return std::lower_bound(items.begin(), items.end(), std::make_pair(tableId, rowId),
                            [](const TPermissionItem& item, const std::pair<qint32, qint32>& key) {
                                return lessThan(item, key.first, key.second);
                            });
}

} // namespace

// The map iterates in key order, so the appended tail is already sorted and inplace_merge joins
// two sorted runs: items (1,5),(2,1) with added (1,7) give (1,5),(1,7),(2,1).
void TPermissionCollection::mergeAdded() const {
    if (m_added.empty())
        return;
    const std::size_t sorted = m_items.size();
    m_items.reserve(sorted + m_added.size());
    for (const auto& added : m_added)
        m_items.push_back(added.second);
    m_added.clear();
    std::inplace_merge(
        m_items.begin(), m_items.begin() + std::ptrdiff_t(sorted), m_items.end(),
        [](const TPermissionItem& a, const TPermissionItem& b) { return lessThan(a, b.TableId, b.RowId); });
}

int TPermissionCollection::count() const {
    // Adding both sizes needs no merge and is right because a pair goes into the map only when
    // FindItem finds it in neither.
    return int(m_items.size() + m_added.size());
}

const TPermissionItem& TPermissionCollection::items(int i) const {
    mergeAdded();
    return m_items.at(std::size_t(i));
}

void TPermissionCollection::clear() {
    m_items.clear();
    m_added.clear();
}

void TPermissionCollection::assign(const TPermissionCollection& other) {
    m_items = other.m_items;
    m_added = other.m_added;
}

bool TPermissionCollection::Find(qint32 tableId, qint32 rowId, int& index) const {
    mergeAdded();
    const auto at = lowerBound(m_items, tableId, rowId);
    index = int(at - m_items.begin());
    return at != m_items.end() && at->TableId == tableId && at->RowId == rowId;
}

TPermissionItem* TPermissionCollection::FindItem(qint32 tableId, qint32 rowId) {
    if (const auto added = m_added.find({tableId, rowId}); added != m_added.end())
        return &added->second;
    const auto at = lowerBound(m_items, tableId, rowId);
    return at != m_items.end() && at->TableId == tableId && at->RowId == rowId ? &*at : nullptr;
}

void TPermissionCollection::SetPermission(qint32 tableId, qint32 rowId, TActionSet actions) {
    if (Loading) {
        // While loading, pairs are appended unchecked in the order given and zero actions are
        // skipped; the sorted order depends on the caller.
        if (actions != 0)
            m_items.push_back({TPermissionItem::AsRead, actions, tableId, rowId});
        return;
    }
    TPermissionItem* item = FindItem(tableId, rowId);
    if (!item) {
        if (actions != 0)
            m_added.emplace(Key{tableId, rowId},
                            TPermissionItem{TPermissionItem::New, actions, tableId, rowId});
        return;
    }
    // Setting the same actions changes no state.
    if (item->Actions == actions)
        return;
    if (item->State == TPermissionItem::New) {
        if (actions != 0) {
            item->Actions = actions;
        } else if (m_added.erase({tableId, rowId}) == 0) { // never written: nothing to delete
            int index = 0;
            Find(tableId, rowId, index);
            m_items.erase(m_items.begin() + index);
        }
        return;
    }
    item->Actions = actions;
    // A loaded item keeps its place; Emptied marks a pair with no actions left.
    item->State = actions == 0 ? TPermissionItem::Emptied : TPermissionItem::Changed;
}
