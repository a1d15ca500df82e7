# Read by ctest after the test programs' lists (TEST_INCLUDE_FILES): gives the display tests a
# cost, so that a parallel run starts them first. They wait in real time for the program, its
# player and the X server, and the longest of them would otherwise start last, from a fresh
# build that has no measured costs yet, and leave the other cores idle while they finish.
# Measured costs of an earlier run (Testing/Temporary/CTestCostData.txt) take over from these.

# The display tests that play in real time for a minute or more, slowest first: "pattern cost".
set(brindlecot_slow_display_tests
    "^AssistantOnX\\.RhythmDictation 1000"
    "^PlayAlongScriptOnX\\. 900"
    "^NotationToolsOnX\\.Accidentals 800"
    "^NotationToolsOnX\\.ChordSymbols 700"
    "^PlayAlongPagesOnX\\. 700"
    "^PlayAlongDialogsOnX\\. 700"
    "^AssistantOnX\\.ThePianoWrites 600"
    "^Groups/EditorDialogsOnX\\. 300"
    "^Dialogs/InnerDialogsOnX\\. 300"
    "^Groups/PlayAlongDialogButtonsOnX\\. 400"
    "^PlayAlongKeysOnX\\. 600"
    "^HandOverOnX\\. 600"
    "^MidiFileOnX\\. 500"
    "^ShellOnX\\. 500"
    "^PlayAlongOnX\\. 500")
# Every other display test.
set(brindlecot_display_test_cost 100)

foreach(program IN ITEMS platform framework score layout editor midi tools chords app audio)
  foreach(test IN LISTS test_${program}_TESTS)
    # A parameterised test's list entry may differ from its name: only display tests are named.
    if(NOT test MATCHES "OnX\\.")
      continue()
    endif()
    set(cost ${brindlecot_display_test_cost})
    foreach(entry IN LISTS brindlecot_slow_display_tests)
      string(REPLACE " " ";" entry "${entry}")
      list(GET entry 0 pattern)
      list(GET entry 1 slow_cost)
      if(test MATCHES "${pattern}")
        set(cost ${slow_cost})
        break()
      endif()
    endforeach()
    set_tests_properties("${test}" PROPERTIES COST ${cost})
  endforeach()
endforeach()
