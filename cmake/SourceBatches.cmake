# brindlecot_source_batches(NAME BASE SIZE OUT SOURCES...): writes the SOURCES, SIZE at a time,
# into sources of the build (batches/NAME_<n>.cpp) that include them, and sets OUT to those
# batches. Most of a file's compile time is parsing the headers it includes, which a batch parses
# once for all its files. A batch names its files relative to BASE (which must be on the include
# path), never by absolute path, so that a clone elsewhere finds the batch in the compiler cache.
# The files of one batch share one translation unit: they may share no file-local name
# (anonymous namespace, static function, macro) of different meaning.
function(brindlecot_source_batches name base size out)
  set(batches "")
  set(text "")
  set(count 0)
  list(LENGTH ARGN left)
  file(RELATIVE_PATH list_file ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${base} ${source})
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR left "${left} - 1")
    if(count EQUAL size OR left EQUAL 0)
      list(LENGTH batches index)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/batches/${name}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Written by the build from ${list_file}.\n${text}")
      list(APPEND batches ${batch})
      set(text "")
      set(count 0)
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
