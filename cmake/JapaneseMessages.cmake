# kotonami_japanese_messages(VAR): the rule that writes po/ja.po's
# translations as a C++ table (PoTable.cmake) into the current binary folder,
# and the table's path in VAR. The Windows filter builds it in, having no
# gettext; the tests read it against msgfmt's catalogue.
function(kotonami_japanese_messages var)
  set(table ${CMAKE_CURRENT_BINARY_DIR}/JapaneseMessages.cpp)
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -DPO=${PROJECT_SOURCE_DIR}/po/ja.po -DOUTPUT=${table}
      -P ${PROJECT_SOURCE_DIR}/cmake/PoTable.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/po/ja.po ${PROJECT_SOURCE_DIR}/cmake/PoTable.cmake
    VERBATIM)
  set(${var} ${table} PARENT_SCOPE)
endfunction()
