#pragma once
// The one reset of the program's named globals between tests. `reset_program_globals` puts
// back, for every folder the test program links, what the program starts with, through the
// folders' own resets (`reset_<folder>_globals`, and the shell's `unwire_program`): each table
// through which a lower folder calls upward at its do-nothing default, no current document, no
// views, no measure being drawn or last touched, undo recording off, and in the shell no tool
// strip or assistant active. It neither frees nor makes anything: a fixture frees what it made
// (its editor, score, tool manager) and then calls it at the end of its tear-down. (Not in a set-up: a fixture's members, made
// before it, may have set a global for the whole test, as UndoRecording does.)
//
// Each test program compiles this file with BRINDLECOT_TEST_LINKS_<FOLDER> defined for every
// folder its library links (tests/CMakeLists.txt): the globals of the others are not linked
// and not reset.
//
// Threads: the test's thread, with no timer, MIDI or audio thread running.

void reset_program_globals();
