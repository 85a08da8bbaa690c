// The entry points through which CExportDirectory reaches the master and data-file code of the
// MetaStock formats (4, 20) and the symbol listing of format 17. CExportDirectory calls these;
// the MetaStock master and data-file code defines them. Each receives the directory with its
// folder, format and master paths already set (BuildMasterPaths succeeded).
#pragma once

class CExportDirectory;
struct ExportSymbolInfo;

// Reads MASTER, EMASTER and XMASTER into dir.m_symbols (already emptied) and sets
// dir.m_startDate. 1 on success; 0 when MASTER cannot be read, or when a master cannot be read
// whole: then dir.SetError() says why and the table may be left empty.
int LoadMetaStockMaster(CExportDirectory& dir);
// Rewrites the three masters from dir.m_symbols, each file written whole before it replaces
// the old one. 1 when everything was written, 0 otherwise (dir.SetError() says why).
// CExportDirectory clears its modified flag on 1.
int SaveMetaStockMaster(CExportDirectory& dir);
// Writes an empty MASTER and EMASTER; 1, or 0 when MASTER cannot be written.
int CreateMetaStockMaster(CExportDirectory& dir);
// Gives a new symbol of a format-4 directory its file number (the lowest one free in
// 1..5745), MASTER and XMASTER record offsets -1, the in-XMASTER flag and the three record
// templates. 1 when done, 0 when no file number is free. CExportDirectory::AddSymbol has
// already refused a table of MAX_METASTOCK_SYMBOLS entries.
int AssignMetaStockFileNumber(const CExportDirectory& dir, ExportSymbolInfo& entry);

// Format 17: lists the folder's .asc files as dir.m_symbols (already emptied), each with the
// dates of its first and last line; 1 (also for an empty folder), 0 when the folder cannot be
// searched.
int ListAscSymbols(CExportDirectory& dir);
