/*
 * Holds book trees as a flat list of owned items plus parent and child links that hang from a
 * hidden root item. Every item is made through addItem, which stores it in m_items, its only
 * owner, and links it under a parent at the place the sort mode picks. deleteItem, clear and
 * clearChildren unlink items and then hand them to forget, which destroys them. loadBook reads a
 * description into a book item that owns it. For a book with a parentId attribute, buildRecords
 * then reads the rows through that description and links one record item per row, level by level,
 * beneath the book item.
 */
#include "TATreeDataCollection.h"

#include "DescriptionLoader.h"
#include "EError.h"
#include "FileLookup.h"
#include "TDbAttrCollection.h"
#include "TDbUtilsClass.h"
#include "TIdentObjectList.h"
#include "TMemoryData.h"
#include "TUserInteraction.h"
#include "TextHelpers.h"

#include <QFileInfo>
#include <deque>
#include <unordered_set>

namespace {

// An item of one tree level under the key its children name as their parent.
struct LevelEntry {
    // For a record item this is the row's id, or its ENTITY_ID in an isMsul book, because that is
    // the value its children's ParentId holds.
    qint32 key;
    TATreeDataCollectionItem* item;
};

using LevelIndex = TIdentObjectList<LevelEntry>;

// The index holds pointers to entries, so the entries must stay where they are for as long as they
// are indexed.
LevelIndex makeLevelIndex() {
    return LevelIndex([](const LevelEntry* e) { return e->key; });
}

} // namespace

// The root is a hidden item with id -1 that m_items does not hold; top-level items, added with a
// null parent, are its children.
TATreeDataCollection::TATreeDataCollection()
    : m_root(new TATreeDataCollectionItem(this, QString(), -1, nullptr)) {}

TATreeDataCollection::~TATreeDataCollection() = default;

// The binary search assumes the children are already in the current order. Example: children A and
// C in ascending mode and caption B give position 1; in InsertionOrder the item is always
// appended.
std::size_t TATreeDataCollection::insertPosition(const TATreeDataCollectionItem* parent,
                                                 const QString& caption) const {
    const auto& children = parent->children();
    if (m_sortMode == InsertionOrder)
        return children.size();
    const bool descending = m_sortMode == Descending;
    // The first child whose caption is not smaller (not greater when descending): an equal caption
    // goes before the existing one.
    const auto it =
        std::partition_point(children.begin(), children.end(), [&](const TATreeDataCollectionItem* child) {
            const int c = compareText(child->caption(), caption);
            return descending ? c > 0 : c < 0;
        });
    return std::size_t(it - children.begin());
}

void TATreeDataCollection::place(TATreeDataCollectionItem* item, TATreeDataCollectionItem* parent) {
    // A null parent means top level: the item goes under the hidden root.
    if (!parent)
        parent = m_root.get();
    parent->insertChild(item, insertPosition(parent, item->caption()));
}

TATreeDataCollectionItem* TATreeDataCollection::addItem(TATreeDataCollectionItem* parent,
                                                        const QString& caption, qint32 id,
                                                        TDbAttrCollection* attrs) {
    // m_items owns the item; the tree links are plain pointers into it.
    m_items.push_back(
        std::unique_ptr<TATreeDataCollectionItem>(new TATreeDataCollectionItem(this, caption, id, attrs)));
    TATreeDataCollectionItem* item = m_items.back().get();
    place(item, parent);
    return item;
}

TATreeDataCollectionItem* TATreeDataCollection::addItem(TATreeDataCollectionItem* parent,
                                                        const QString& caption,
                                                        std::unique_ptr<TDbAttrCollection> attrs) {
    // The item's attrs pointer already refers to the description, so record items built under this
    // book share the one the book item now owns.
    TATreeDataCollectionItem* item = addItem(parent, caption, -1, attrs.get());
    item->m_ownedAttrs = std::move(attrs);
    return item;
}

void TATreeDataCollection::forget(const std::vector<TATreeDataCollectionItem*>& gone) {
    if (gone.empty())
        return;
    const std::unordered_set<const TATreeDataCollectionItem*> set(gone.begin(), gone.end());
    // Erasing the unique pointers destroys the items, so callers unlink them from the tree before
    // calling this.
    std::erase_if(m_items, [&set](const auto& item) { return set.count(item.get()) > 0; });
    // With nothing left, the root must not keep pointers to destroyed items.
    if (m_items.empty())
        m_root->m_children.clear();
}

void TATreeDataCollection::deleteItem(int index) {
    // items uses at, so an index out of range throws. Descendants are destroyed first, so no
    // record item outlives a book item whose owned description it points to. The item leaves its
    // parent before forget destroys it.
    TATreeDataCollectionItem* item = items(index);
    item->clearChildren();
    if (item->parent())
        item->parent()->removeChild(item);
    forget({item});
}

void TATreeDataCollection::clear() {
    // All links from the root are dropped before any item is destroyed.
    m_root->m_children.clear();
    std::vector<TATreeDataCollectionItem*> all;
    for (const auto& item : m_items)
        all.push_back(item.get());
    forget(all);
}

bool TATreeDataCollection::loadBook(const QString& fileName, bool reportOrphans) {
    // The existence check uses the resolved path, while loadDescription receives fileName as
    // given. The caption is the root element's fname attribute, or fName when fname is empty or
    // missing.
    const QFileInfo file(resolvePath(fileName));
    if (!file.isFile() || file.size() == 0)
        return false;
    TXmlAttributes rootAttributes;
    std::unique_ptr<TXMLDBAttributeCollection> attrs =
        TDescriptionLoader::loadDescription(fileName, &rootAttributes);
    if (!attrs)
        return false;
    QString caption = TDescriptionLoader::xmlAttr(rootAttributes, QStringLiteral("fname"));
    if (caption.isEmpty())
        caption = TDescriptionLoader::xmlAttr(rootAttributes, QStringLiteral("fName"));
    // isHierarchical is read here because the description moves into the book item on the next
    // steps.
    const bool hierarchical = attrs->isHierarchical();
    attrs->descriptionFile = fileName;
    TATreeDataCollectionItem* book = addItem(nullptr, caption, std::move(attrs));
    return hierarchical ? buildRecords(book, reportOrphans) : true;
}

bool TATreeDataCollection::buildRecords(TATreeDataCollectionItem* bookItem, bool reportOrphans) {
    TDbAttrCollection* attrs = bookItem ? bookItem->attrs() : nullptr;
    if (!attrs)
        return false;
    try {
        attrs->sqlSelect();
    } catch (const std::exception&) {
        return false; // logged by the read itself
    }
    // Fields missing from the rows give null values through rowValue: without ParentId every
    // record lands directly under the book, and without fName every caption is empty.
    TMemoryData* cache = attrs->records();
    const TField* parentField = cache->findField(QStringLiteral("ParentId"));
    const TField* captionField = cache->findField(QStringLiteral("fName"));
    const TField* entityField = attrs->isMsul ? cache->findField(QStringLiteral("ENTITY_ID")) : nullptr;
    auto rowValue = [cache](int recNo, const TField* field) {
        return field ? cache->valueAt(recNo, field) : QVariant();
    };

    // The pass works on a copy of the record index, so dropping placed entries leaves the
    // description's own index intact.
    std::vector<TRecordIndexEntry> pending = attrs->copyRecordIndex();
    std::vector<bool> placed;
    std::deque<LevelEntry> thisLevelEntries;
    LevelIndex previousLevel = makeLevelIndex();
    LevelIndex thisLevel = makeLevelIndex();

    auto placeEntry = [&](std::size_t k, TATreeDataCollectionItem* parent) {
        const TRecordIndexEntry& entry = pending[k];
        TATreeDataCollectionItem* item =
            addItem(parent, rowValue(entry.recNo, captionField).toString(), entry.id, attrs);
        const qint32 key = attrs->isMsul ? rowValue(entry.recNo, entityField).toInt() : entry.id;
        thisLevelEntries.push_back({key, item});
        placed[k] = true;
        return item;
    };
    // Entries placed in a pass leave pending in one sweep, so that a pass costs no shifting.
    auto finishPass = [&](std::deque<LevelEntry>& levelStore) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < pending.size(); ++k) {
            if (!placed[k])
                pending[kept++] = pending[k];
        }
        const bool progress = kept < pending.size();
        pending.resize(kept);
        // The level's entries move into the store that backs thisLevel, and thisLevel is rebuilt
        // from pointers into that store.
        levelStore = std::move(thisLevelEntries);
        thisLevelEntries.clear();
        std::vector<LevelEntry*> entries;
        for (LevelEntry& e : levelStore)
            entries.push_back(&e);
        thisLevel.clear();
        thisLevel.addAll(entries);
        // False when the pass placed nothing, which ends the level loop.
        return progress;
    };

    std::deque<LevelEntry> thisLevelStore;
    std::deque<LevelEntry> previousLevelStore;
    placed.assign(pending.size(), false);
    // First pass: rows with a null ParentId go straight under the book. The walk runs from the
    // last entry to the first, so in InsertionOrder mode siblings end up in reverse row order.
    for (std::size_t k = pending.size(); k-- > 0;) {
        if (!rowValue(pending[k].recNo, parentField).isValid())
            placeEntry(k, bookItem);
    }
    bool progress = finishPass(thisLevelStore);
    while (!pending.empty() && progress) {
        // The level just built becomes the one searched. Swapping the deques keeps pointers to
        // their elements valid, and finishPass refills the store that was cleared after the last
        // pass.
        std::swap(previousLevel, thisLevel);
        std::swap(previousLevelStore, thisLevelStore);
        const LevelEntry* lastParent = nullptr;
        placed.assign(pending.size(), false);
        for (std::size_t k = pending.size(); k-- > 0;) {
            const qint32 v = rowValue(pending[k].recNo, parentField).toInt();
            // Consecutive rows often share a parent, so the last match is tried before the index.
            // Example: level 1 holds keys 10 and 20; rows with ParentId 10 or 20 are placed in
            // this pass, and a row whose parent is a level-2 row waits for the next pass.
            if (lastParent && lastParent->key == v) {
                placeEntry(k, lastParent->item);
                continue;
            }
            const int found = previousLevel.find(v);
            if (found >= 0) {
                lastParent = previousLevel.item(found);
                placeEntry(k, lastParent->item);
            }
        }
        progress = finishPass(thisLevelStore);
        // Only the level just built is needed in the next pass.
        previousLevel.clear();
        previousLevelStore.clear();
    }
    // Rows the server hides by row permissions: a record whose parent is hidden goes under its
    // nearest ancestor the user may read (the top when there is none), as the program's own row
    // model shows it; the server says which, and tells nothing of the hidden records.
    if (!pending.empty() && !attrs->isMsul) {
        const QHash<qint32, QVariant> lifted =
            TDbUtilsClass::getInstance()->visibleParents(attrs->mainTableName());
        if (!lifted.isEmpty()) {
            QHash<qint32, TATreeDataCollectionItem*> byId;
            // byId covers every item of the collection, book or record. It grows with each placed
            // record, so that record's children can follow in the same sweep or a later one.
            for (int i = 0; i < count(); ++i)
                byId.insert(items(i)->id(), items(i));
            bool moved = true;
            while (!pending.empty() && moved) {
                placed.assign(pending.size(), false);
                for (std::size_t k = pending.size(); k-- > 0;) {
                    const TRecordIndexEntry& entry = pending[k];
                    const auto up = lifted.constFind(entry.id);
                    const QVariant parent = up != lifted.cend() ? *up : rowValue(entry.recNo, parentField);
                    // A null parent from the server puts the record directly under the book; a
                    // parent id not yet in byId leaves the record for the next sweep.
                    TATreeDataCollectionItem* under = parent.isNull() ? bookItem : byId.value(parent.toInt());
                    if (under)
                        byId.insert(entry.id, placeEntry(k, under));
                }
                moved = finishPass(thisLevelStore);
            }
        }
    }
    if (pending.empty())
        return true;
    if (reportOrphans) {
        QString text = QStringLiteral(
            "Ошибка при постраении древовидного справочника, не найдены вышестоящие уровни для "
            "следующих записей:");
        for (const TRecordIndexEntry& entry : pending)
            text += QStringLiteral("\r\n%1, \"").arg(entry.recNo) +
                    rowValue(entry.recNo, captionField).toString() + QStringLiteral("\";");
        text.chop(1);
        text += QLatin1Char('.');
        TUserInteraction::instance().showErrors(text);
    }
    return false;
}

int TATreeDataCollection::indexOfId(qint32 id) const {
    // The scan runs from the end, so among equal ids the item added last wins; every book item has
    // id -1.
    for (int i = count() - 1; i >= 0; --i) {
        if (m_items[std::size_t(i)]->id() == id)
            return i;
    }
    return -1;
}

TATreeDataCollectionItem* TATreeDataCollection::itemById(qint32 id) const {
    const int i = indexOfId(id);
    return i < 0 ? nullptr : items(i);
}

QStringList TATreeDataCollection::pathCaptions(qint32 id) const {
    // Example: top book T, with A under T and B under A: B's id gives [A, B]. The top item's own
    // id gives an empty list, as do an unknown id and a record of another book, whose walk reaches
    // the root without meeting T.
    const TATreeDataCollectionItem* top = m_root->firstChild();
    QStringList captions;
    for (const TATreeDataCollectionItem* p = itemById(id); p; p = p->parent()) {
        if (p == top)
            return captions;
        captions.prepend(p->caption());
    }
    return {};
}

void TATreeDataCollection::fillTreeView(TATreeDataCollectionItem* item, TTreeNodeSink& sink,
                                        TTreeNodeSink::Node parentNode, bool skipSelf) const {
    if (!item)
        return;
    // With skipSelf, item's children attach directly to parentNode. The recursion goes as deep as
    // the tree.
    TTreeNodeSink::Node node = parentNode;
    if (!skipSelf)
        node = sink.addNode(parentNode, item->caption(), item);
    for (TATreeDataCollectionItem* child : item->children())
        fillTreeView(child, sink, node, false);
}
