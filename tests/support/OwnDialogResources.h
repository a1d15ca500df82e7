#pragma once
// The binary dialogs' manager of a test: a new one, opened, stands in `gdr` while this object
// lives, and the one before is put back (the test's own deleted) when it goes.

#include "framework/Dial_res.h"

class OwnDialogResources {
public:
    OwnDialogResources() : saved_(gdr)
    {
        gdr = new Dial_res;
        gdr->create();
    }
    ~OwnDialogResources()
    {
        delete gdr;
        gdr = saved_;
    }
    OwnDialogResources(const OwnDialogResources&) = delete;
    OwnDialogResources& operator=(const OwnDialogResources&) = delete;

private:
    Dial_res* saved_;
};
