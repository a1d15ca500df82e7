#pragma once
// Where the score model finds its shared data files until start-up reads the program's
// directories: the folder named by BRINDLECOT_DATA, else the current one. Stands for
// set_main_dir followed by format_file_name; start-up's own directories replace it.

#include "framework/CString.h"

// out = the path of `file` (null: of the folder itself) in `folder` of the program directory.
void program_path(CString* out, const char* folder, const char* file);
