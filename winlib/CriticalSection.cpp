// CCriticalSection is header-only; this unit keeps the one-pair-per-concept layout.
#include "winlib/CriticalSection.h"
