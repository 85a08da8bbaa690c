// Resource ids of the update module zelkupd: its dialog, controls, icon and strings.
#pragma once

#define IDD_NVXUPDATE_DIALOG            102
#define IDR_MAINFRAME                   128   // program icon

// Controls of the dialog (template 102).
#define IDC_UPDATE_PROGRESS             1000
#define IDC_UPDATE_STATUS               1002

// Strings of the module's string table.
#define IDS_UPDATE_BASE_URL             1
#define IDS_UPDATE_AGENT                2
#define IDS_ERROR_READING               5
#define IDS_READING_LIST                6
#define IDS_OPEN_CONNECTION             8
#define IDS_UPDATE_RUNNING              9
#define IDS_IS_TRANSFERRED              10
#define IDS_LIST_NAME                   11
#define IDS_EXPANDING                   13
#define IDS_ERROR_EXPANDING_DEST        14
#define IDS_ERROR_EXPANDING_SOURCE      15
#define IDS_ERROR_WRITING               18
#define IDS_COUNTDOWN                   24
#define IDS_ADDRESS_REFUSED             25
#define IDS_NOT_PLAIN_FILE              26
#define IDS_COPY_NOT_DELETED            27

// The countdown timer of the dialog.
#define IDT_UPDATE_COUNTDOWN            100
