// Resource ids of the date edit's test dialog.
#pragma once

#define IDD_DATUM_TEST        9101
#define IDC_DATUM_TEST_DATE   9110
#define IDC_DATUM_TEST_OFF    9111
#define IDC_DATUM_TEST_OTHER  9112
