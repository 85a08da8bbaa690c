#include "NVXZenbar/ui/CatalogTreeFill.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/ui/ReferenceLookup.h"
#include "NVXZenbar/resource.h"
#include "winlib/Bitmap.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The name of a catalog group by its whole id, or false when the table does not hold it.
bool GroupName(int32_t id, KATALOGGROUP& group)
{
    memset(&group, 0, sizeof group);
    group.flag = 1;
    CWinSectionLock lock(g_KatalogGroupMap.Section());
    return LookupKatalogGroup(id, &group) != 0;
}

std::string CatalogName(int32_t nodeId)
{
    SYMBOL catalog;
    InitSymbol(&catalog);
    LookupSymbol(static_cast<int16_t>(nodeId), &catalog);
    catalog.name[sizeof catalog.name - 1] = 0;
    return catalog.name;
}

// `groupPath` holds the groups from the top down to parentItem: a group that names one of
// them as its child again is not entered, so that a cycle in the server's structure cannot
// recurse without end.
void FillLevel(CTreeCtrl& tree, int32_t parentId, HTREEITEM parentItem,
               std::vector<int32_t>& groupPath)
{
    for (size_t i = 0; i < g_GroupStructure.size(); ++i)
    {
        const GRUPPENSTRUKTUR edge = g_GroupStructure[i];
        if (edge.parentId != parentId)
            continue;
        HTREEITEM item = nullptr;
        if (edge.kind == GROUP_NODE_KATALOGGROUP)
        {
            KATALOGGROUP group;
            GroupName(edge.nodeId, group);
            group.name[sizeof group.name - 1] = 0;
            int image = group.flag == 1 ? CATALOG_IMAGE_GROUP : CATALOG_IMAGE_OTHER_GROUP;
            item = tree.InsertItem(group.name, image, image, static_cast<DWORD_PTR>(i), parentItem,
                                   TVI_LAST);
        }
        else
        {
            std::string name = CatalogName(edge.nodeId);
            item = tree.InsertItem(name.c_str(), CATALOG_IMAGE_CATALOG, CATALOG_IMAGE_CATALOG,
                                   static_cast<DWORD_PTR>(i), parentItem, TVI_LAST);
        }
        if (!item || edge.kind != GROUP_NODE_KATALOGGROUP)
            continue;
        bool onPath = edge.nodeId == parentId;
        for (int32_t id : groupPath)
            onPath = onPath || id == edge.nodeId;
        if (onPath)
            continue;
        groupPath.push_back(edge.nodeId);
        FillLevel(tree, edge.nodeId, item, groupPath);
        groupPath.pop_back();
    }
}

// Copies at most size - 1 bytes and never ends on the first byte of a double-byte character.
void CopyBounded(const std::string& text, char* out, size_t size)
{
    if (size == 0)
        return;
    size_t n = 0;
    while (n < text.size() && n + 1 < size)
    {
        size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[n])) ? 2 : 1;
        if (n + step > text.size() || n + step + 1 > size)
            break;
        n += step;
    }
    memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

bool CreateCatalogImages(CImageList& images)
{
    if (!images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0))
        return false;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(IDB_CATALOG_TREE))
        return false;
    return images.Add(bitmap, RGB(1, 0, 0)) >= 0;
}

void FillCatalogTree(CTreeCtrl& tree, int32_t parentId, HTREEITEM parentItem)
{
    std::vector<int32_t> groupPath;
    FillLevel(tree, parentId, parentItem, groupPath);
}

void RefillCatalogTree(CTreeCtrl& tree, const std::function<void(int32_t, HTREEITEM)>& fill)
{
    tree.SetRedraw(FALSE);
    tree.DeleteAllItems();
    fill(-1, TVI_ROOT);
    tree.SetRedraw(TRUE);
    tree.Invalidate(TRUE);
}

bool CatalogEdgeOf(DWORD_PTR itemData, GRUPPENSTRUKTUR* edge)
{
    const int index = static_cast<int>(itemData);
    if (index < 0 || static_cast<size_t>(index) >= g_GroupStructure.size())
        return false;
    *edge = g_GroupStructure[static_cast<size_t>(index)];
    return true;
}

bool BuildCatalogPath(const CTreeCtrl& tree, HTREEITEM item, int* catalogId, char* path,
                      size_t pathSize)
{
    GRUPPENSTRUKTUR edge;
    if (!item || !CatalogEdgeOf(tree.GetItemData(item), &edge) || edge.kind != GROUP_NODE_CATALOG)
        return false;
    std::string names = CatalogName(edge.nodeId);
    // Each ancestor is looked up by its whole id into a fresh record; a group the table does
    // not hold adds nothing, rather than the name of the group before it.
    for (HTREEITEM up = tree.GetParentItem(item); up; up = tree.GetParentItem(up))
    {
        GRUPPENSTRUKTUR parent;
        KATALOGGROUP group;
        if (!CatalogEdgeOf(tree.GetItemData(up), &parent) || !GroupName(parent.nodeId, group))
            continue;
        group.name[sizeof group.name - 1] = 0;
        names = std::string(group.name) + "/" + names;
    }
    *catalogId = edge.nodeId;
    CopyBounded(names, path, pathSize);
    return true;
}
