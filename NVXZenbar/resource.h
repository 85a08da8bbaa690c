// Resource ids of the client program zelk: dialog templates, controls, menus, strings, icons.
#pragma once


// ---- Main dialog, account dialog, program resources ----
#define IDR_MAINFRAME                   128   // program icon
#define IDD_NVXZENBAR_DIALOG            102
#define IDR_MAIN_MENU                   130
#define IDC_MAIN_SPLITTER_CURSOR        133
#define IDD_ACCOUNT                     134
#define IDI_MAIN_ADD_DIR                137
#define IDI_MAIN_REMOVE_DIR             138
#define IDI_MAIN_ADD_SYMBOL             139
#define IDI_MAIN_REMOVE_SYMBOL          140
#define IDI_MAIN_SMALL                  145
#define IDI_MAIN_ADD_LIST               148
#define IDI_MAIN_REMOVE_LIST            149
#define IDI_MAIN_UPDATE_LIST            150
#define IDI_MAIN_UPDATE_DIRS            151
#define IDI_MAIN_EDIT_DIR               152
#define IDI_MAIN_OPEN_SYMBOL            154
#define IDI_MAIN_FIND                   162

// Strings of the program's string table.
#define IDS_APP_TITLE                   57344 // the program's name: message-box captions
#define IDS_DATABASE_ERROR              103
#define IDS_INVALID_SPECIFICATIONS      104
#define IDS_ACCESS_BLOCKED              105
#define IDS_NO_CONNECTION               106
#define IDS_MANUAL_DE                   113
#define IDS_MANUAL_BE                   114
#define IDS_MANUAL_NL                   115
#define IDS_MANUAL_FR                   116
#define IDS_DIR_LINKED_TO_CATALOG       120

// Controls of the main dialog (template 102).
#define IDC_MAIN_DIRLIST                1000
#define IDC_MAIN_SYMBOLLIST             1001
#define IDC_MAIN_LIST_COMBO             1009
#define IDC_MAIN_ADD_DIR                1010
#define IDC_MAIN_REMOVE_DIR             1011
#define IDC_MAIN_ADD_SYMBOL             1012
#define IDC_MAIN_REMOVE_SYMBOL          1013
#define IDC_MAIN_ADD_LIST               1014
#define IDC_MAIN_REMOVE_LIST            1015
#define IDC_MAIN_UPDATE_LIST            1016
#define IDC_MAIN_UPDATE_DIRS            1017
#define IDC_MAIN_FORMAT_COMBO           1018
#define IDC_MAIN_OPEN_SYMBOL            1019
#define IDC_MAIN_EDIT_DIR               1020
#define IDC_MAIN_FIND                   1021
#define IDC_MAIN_FORMAT_LABEL           1062
#define IDC_MAIN_LISTS_LABEL            1063

// Commands of menu 130 and the commands posted to the main dialog.
#define IDM_ABOUTBOX                    16
#define ID_MAIN_UPDATE_ALL              32771
#define ID_MAIN_EXIT                    32772
#define ID_MAIN_IMPORT                  32773
#define ID_MAIN_ACCOUNT                 32774
#define ID_MAIN_DEFINITION_FILE         32776
#define ID_MAIN_TEAMVIEWER              32780
#define ID_MAIN_MANUAL                  32781
#define ID_MAIN_RUN_COMMAND_LINE        32782
#define ID_MAIN_MANUAL_BE               32783
#define ID_MAIN_MANUAL_NL               32784
#define ID_MAIN_MANUAL_DE               32785
#define ID_MAIN_MANUAL_FR               32786
#define ID_MAIN_REMOTE_SUPPORT          32787
#define ID_MAIN_CLIENT_INFO_FAILED      32788  // posted by the client-info worker when it got no answer

// Controls of the account dialog (template 134).
#define IDC_ACCOUNT_NUMBER              1006
#define IDC_ACCOUNT_PASSWORD            1007
#define IDC_ACCOUNT_STATUS              1008
#define IDC_ACCOUNT_UPDATE              1010
#define IDC_ACCOUNT_LINK                1053
// ---- end of main dialog block ----

// ---- Report lists and the add-list dialog ----
#define IDD_ADD_LIST                    147
#define IDC_ADD_LIST_NAME               1046
#define IDC_SYMBOL_DRAG_CURSOR          163   // shown while symbols are dragged onto a directory
// ---- end of report lists block ----

// ---- Update dialog and date edit block ----
// Download dialog (template 131).
#define IDD_DOWNLOAD_PROGRESS           131
#define IDC_DOWNLOAD_PROGRESS           1002
#define IDC_DOWNLOAD_DIR_COUNT          1003
#define IDC_DOWNLOAD_SYMBOL_COUNT       1004
#define IDC_DOWNLOAD_STATUS             1005
#define IDC_DOWNLOAD_LIST_COUNT         1006
#define IDC_DOWNLOAD_OUTCOME            1007  // what an incomplete run left undone, shown at its end
#define IDC_DOWNLOAD_HIDDEN             1010
#define IDC_DOWNLOAD_START_DATE         1038
#define IDC_DOWNLOAD_END_DATE           1039
#define IDC_DOWNLOAD_NORMAL             1045
#define IDC_DOWNLOAD_DATE_RANGE         1046
#define IDC_DOWNLOAD_NORMAL_REALTIME    1047
#define IDC_DOWNLOAD_REPLACE            1048
#define IDC_DOWNLOAD_TITLE              1056
// Picture of the date edits' calendar button.
#define IDB_DATUM_CALENDAR              184
// ---- end of update dialog block ----

// ---- Edit controls, definition-file download dialog and application block ----
// Pictures and texts of the file, folder and number edits.
#define IDB_FILE_EDIT_OPEN              185   // the file edit's open button
#define IDB_EDIT_BROWSE                 186   // the browse buttons of the file and folder edits
#define IDS_SELECT_OLD_DIRECTORY        188
#define IDS_FILE_EDIT_OPEN              189
#define IDS_FILE_FILTER_START           190
#define IDS_FILE_FILTER_MIDDLE          191
#define IDS_FILE_FILTER_END             192
// Definition-file download dialog (template 155).
#define IDD_DEFINITION_FILE             155
#define IDC_DEFFILE_INPUT               1038
#define IDC_DEFFILE_OUTPUT              1039
#define IDC_DEFFILE_STATUS              1050
#define IDC_DEFFILE_INPUT_LABEL         1051
#define IDC_DEFFILE_OUTPUT_LABEL        1052
#define IDC_DEFFILE_NOTE                1054
// ---- end of edit controls and application block ----

// ---- Import block ----
// Messages of the import of the earlier edition (its folder chooser's title is
// IDS_SELECT_OLD_DIRECTORY).
#define IDS_IMPORT_OPEN_ZELK_DAT        110
#define IDS_IMPORT_OPEN_ZELK_SDB        111
#define IDS_IMPORT_READ_ZELK_DAT        112
#define IDS_IMPORT_READ_ZELK_SDB        2400
#define IDS_IMPORT_LOG_NOT_WRITTEN      2401
#define IDS_IMPORT_DIRECTORY_NOT_WRITTEN 2402
#define IDS_IMPORT_DIRECTORY_NOT_IMPORTED 2403
#define IDS_IMPORT_DIRECTORIES_NOT_IMPORTED 2404
// ---- end of import block ----
// ---- Symbol data editor block ----
// Symbol data editor (template 149).
#define IDD_SYMBOL_DATA                 149
#define IDC_SYMDATA_SPLIT               1010
#define IDC_SYMDATA_DELETE              1011
#define IDC_SYMDATA_DOWNLOAD            1014
#define IDC_SYMDATA_LIST                1047
// Edit price dialog (template 151).
#define IDD_EDIT_PRICE                  151
#define IDC_EDITPRICE_OPEN              1038
#define IDC_EDITPRICE_LOW               1039
#define IDC_EDITPRICE_HIGH              1040
#define IDC_EDITPRICE_CLOSE             1041
#define IDC_EDITPRICE_VOLUME            1042
#define IDC_EDITPRICE_DATE              1049
// Split data dialog (template 153).
#define IDD_SPLIT_DATA                  153
#define IDC_SPLIT_DATE                  1038
#define IDC_SPLIT_FACTOR                1041
// ---- end of symbol data editor block ----
// ---- Symbol search page and catalog tree block ----
// Symbol search page (template 141).
#define IDD_SEARCH_PAGE                 141
#define IDB_CATALOG_TREE                142   // pictures of the catalog trees: group, other group, catalog
#define IDC_SEARCH_TEXT                 1017
#define IDC_SEARCH_BUTTON               1018
#define IDC_SEARCH_TYPE                 1019
#define IDC_SEARCH_SECURITY_TYPE        1020
#define IDC_SEARCH_EXCHANGE             1021
#define IDC_SEARCH_STATUS               1022
#define IDC_SEARCH_CATALOG_TREE         1023
#define IDC_SEARCH_RESULT_LIST          1024
#define IDC_SEARCH_PROPOSALS            1025
#define IDC_SEARCH_STATUS_ICON          1034
#define IDC_SEARCH_HIDDEN_ICON          1035
#define IDS_SEARCH_ALL_SECURITY_TYPES   1026
#define IDS_SEARCH_ALL_EXCHANGES        1027
#define IDS_SEARCH_ONE_SECURITY         1028
#define IDS_SEARCH_SECURITIES           1029
#define IDS_SEARCH_CATALOG              1032
#define IDS_SEARCH_CATALOG_LOADING      1033
#define IDS_SEARCH_SEARCHING            1036
// Catalog tree dialog (template 145).
#define IDD_CATALOG_TREE                145
#define IDC_CATALOG_NONE                1010
#define IDC_CATALOG_TREE                1044
// ---- end of symbol search page and catalog tree block ----

// ---- Directory editor, find instrument, copy and move block ----
// Directory editor (template 143).
#define IDD_DIR_CHOOSE                  143
#define IDC_DIRCHOOSE_FOLDER            1038
#define IDC_DIRCHOOSE_FORMAT            1040
#define IDC_DIRCHOOSE_START_DATE        1041
#define IDC_DIRCHOOSE_STATUS            1042
#define IDC_DIRCHOOSE_CATALOG           1043
#define IDC_DIRCHOOSE_INTERVAL          1054
#define IDC_DIRCHOOSE_INTERVAL_LABEL    1055
#define IDC_DIRCHOOSE_FORMAT_LABEL      1061
#define IDC_DIRCHOOSE_FOLDER_LABEL      2200
#define IDC_DIRCHOOSE_START_LABEL       2201
#define IDC_DIRCHOOSE_CATALOG_LABEL     2202
// Find instrument dialog (template 160).
#define IDD_FIND_INSTRUMENT             160
#define IDC_FIND_TEXT                   1038
#define IDC_FIND_RUN                    1010
#define IDC_FIND_RESULTS                1059
#define IDC_FIND_TEXT_LABEL             2203
// Copy/move symbols dialog (template 164) and its texts.
#define IDD_COPY_MOVE_SYMBOLS           164
#define IDC_COPYMOVE_COUNT              1060
#define IDC_COPYMOVE_COPY               1010
#define IDC_COPYMOVE_MOVE               1011
#define IDS_COPYMOVE_COUNT              117
#define IDS_COPYMOVE_COPY_TO            118
#define IDS_COPYMOVE_MOVE_TO            119
// ---- end of directory editor, find instrument, copy and move block ----

// ---- Symbol and directory commands, help and about block ----
// About box (template 100).
#define IDD_ABOUTBOX                    100
#define IDC_ABOUT_NAME                  1057
#define IDC_ABOUT_VERSION               1058
// ---- end of symbol and directory commands, help and about block ----
