// Resource ids of the app tests' own dialog template.
#pragma once

#define IDD_APP_TEST_EDITS          9100
#define IDC_APP_TEST_NUMBER         9101
#define IDC_APP_TEST_NUMBER_OFF     9102
#define IDC_APP_TEST_DIR            9103
#define IDC_APP_TEST_FILE           9104
