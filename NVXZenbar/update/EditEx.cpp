/*
 * Defines the empty constructor and destructor; the text string starts out empty.
 */
#include "NVXZenbar/update/EditEx.h"

CEditEx::CEditEx() {}

CEditEx::~CEditEx() {}
