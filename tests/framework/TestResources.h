#pragma once
// The tests' own resource file (tests/data/resources/TESTS.RES.txt, compiled into the build
// tree): dialogs with one control of each kind, which only the tests of the dialog machinery
// open; the program's folder does not hold them.

#include "support/TestPaths.h"

inline const char* const kTestResourceFolder = test_resources_dir();
constexpr const char* kTestResourceFile = "TESTS.RES";
constexpr short kEveryControlDialog = 90;  // described in text
constexpr short kEveryControlBinaryDialog = 900;
