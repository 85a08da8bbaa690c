// A fresh temporary folder per test, removed with everything in it afterwards.
#pragma once

#include "support/TestFolder.h"

class StoreTestFolder : public TestFolder {
public:
    StoreTestFolder() : TestFolder("zelkstore") {}
};
