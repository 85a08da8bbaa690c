// Resource ids of the window-layer test program.
#pragma once

// Dialog templates: IDD_WINLIB_TEST for CTestDialog, IDD_WINLIB_SIZED for CSizedDialog.
#define IDD_WINLIB_TEST   9001
#define IDC_TEST_EDIT     9010
#define IDC_TEST_NUMBER   9011
#define IDC_TEST_CHECK    9012
#define IDC_TEST_RADIO_A  9013
#define IDC_TEST_RADIO_B  9014
#define IDC_TEST_BUTTON   9015
#define IDC_TEST_COMBO    9016
#define IDC_TEST_PROGRESS 9017
#define IDD_WINLIB_SIZED  9002
// The icon tests expect ProgramIcon to use IDI_WINLIB_FIRST.
#define IDI_WINLIB_FIRST  9020
#define IDI_WINLIB_SECOND 9021
