# Writes the date of the build into OUTPUT as the header Build_date.h, the
# month abbreviated in English, as in "Apr 28 2026". The file is rewritten
# only when the date differs, so that a build on the same day compiles
# nothing again. SOURCE_DATE_EPOCH, when set, gives the date (for
# reproducible builds).
string(TIMESTAMP year "%Y")
string(TIMESTAMP month "%m")
string(TIMESTAMP day "%d")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR index "${month} - 1")
list(GET months ${index} name)
math(EXPR day "${day} + 0")
set(text "#pragma once\n// Generated at build time; do not edit.\n#define ULVET_BUILD_DATE \"${name} ${day} ${year}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUTPUT}" "${text}")
endif()
