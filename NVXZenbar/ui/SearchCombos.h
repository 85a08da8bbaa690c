// The search page's selectors filled from the reference tables the log-on stored: search
// types in list order, security types and exchanges in the tables' order (the selectors sort
// themselves). Text = name, item data = id; data is set only for items the box took.
#pragma once

#include "NVXZenbar/net/ClientRequest.h"
#include "winlib/ComboBox.h"

void FillSearchTypeCombo(CComboBox& combo);
// Nothing is added when *running is 0 at the start; the fill stops after the item at which
// it finds *running 0.
void FillSecurityTypeCombo(CComboBox& combo, const RunningFlag* running);
void FillExchangeCombo(CComboBox& combo, const RunningFlag* running);
