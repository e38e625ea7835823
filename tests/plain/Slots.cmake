# Stands in for moc where there is no Qt: lists the slots of the test class in SOURCE, in their
# order, into OUTPUT, the file the test includes as "<name>.moc". A slot is a member written
# as "    void name()" (every member function of these test classes is a slot).
file(READ "${SOURCE}" text)
string(REGEX MATCH "QTEST_APPLESS_MAIN\\(([A-Za-z0-9_]+)\\)" main "${text}")
set(class "${CMAKE_MATCH_1}")
if(NOT class)
  message(FATAL_ERROR "${SOURCE}: no QTEST_APPLESS_MAIN")
endif()
string(REGEX MATCHALL "\n    void [A-Za-z0-9_]+\\(\\)" declarations "${text}")
set(entries "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "\n    void ([A-Za-z0-9_]+)\\(\\)" "\\1" name "${declaration}")
  string(APPEND entries "        {\"${name}\", [](${class}& test) { test.${name}(); }},\n")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}.new" CONTENT "// Written by Slots.cmake from ${SOURCE}.
std::vector<PlainTest::Slot<${class}>> PlainTest::Access<${class}>::Slots() {
    return {
${entries}    };
}
" @ONLY)
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
