// The server's catalog tree in a tree view, shared by the symbol search page and the catalog
// tree dialog: the fill from the catalog structure, the pictures of its items, the edge behind
// an item and the path of names of a chosen catalog.
#pragma once

#include "NVXZenbar/net/ReferenceRecords.h"
#include "winlib/ImageList.h"
#include "winlib/TreeCtrl.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Pictures of the tree items: a catalog group, a group the server marks otherwise, a catalog.
enum : int
{
    CATALOG_IMAGE_GROUP = 0,
    CATALOG_IMAGE_OTHER_GROUP = 1,
    CATALOG_IMAGE_CATALOG = 2,
};

// 16 x 16 pictures from bitmap 142 with RGB(1, 0, 0) as the transparent colour.
bool CreateCatalogImages(CImageList& images);

// Inserts, as last children of parentItem, every edge of g_GroupStructure whose parent id is
// parentId, in array order, and recurses into groups. Item texts are the group's or the
// catalog's name, item data the edge's index. Call after LoadCatalog has returned; runs on a
// worker thread as well (the tree is then changed through messages to its own thread).
void FillCatalogTree(CTreeCtrl& tree, int32_t parentId, HTREEITEM parentItem);
// Empties the tree and fills it from the top level, drawing it once at the end: a tree that
// draws itself after every insertion takes seconds for a few hundred items.
void RefillCatalogTree(CTreeCtrl& tree, const std::function<void(int32_t, HTREEITEM)>& fill);

// The edge of g_GroupStructure behind a tree item's data; false for data outside the array.
bool CatalogEdgeOf(DWORD_PTR itemData, GRUPPENSTRUKTUR* edge);

// For a catalog item: its id and the names from the top group down to the catalog, joined
// with "/", cut to fit pathSize bytes with its 0. False (nothing written) for a group or an
// item without a valid edge.
bool BuildCatalogPath(const CTreeCtrl& tree, HTREEITEM item, int* catalogId, char* path,
                      size_t pathSize);
