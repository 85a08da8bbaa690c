// Resource ids of the search tests' own templates.
#pragma once

#define IDD_SEARCH_TEST_ENTRY       2150
#define IDC_SEARCH_TEST_CATALOG     2151
#define IDD_SEARCH_TEST_LIST        2152
#define IDC_SEARCH_TEST_RESULTS     2153
