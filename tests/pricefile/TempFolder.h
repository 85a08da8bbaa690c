// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include "support/TestFolder.h"

class TempFolder : public TestFolder
{
public:
    TempFolder() : TestFolder("pricefile_") {}
};
