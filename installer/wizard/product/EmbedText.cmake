# Script mode: writes OUTPUT, a C++ unit whose FUNCTION returns the bytes of INPUT, so a
# text kept in the tree is built into a program unchanged.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('[^']*',){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT} by EmbedText.cmake; do not edit.\n"
  "#include <string_view>\n"
  "namespace { const char kText[] = {\n${bytes}0}; }\n"
  "std::string_view ${FUNCTION}() { return std::string_view(kText, ${size}); }\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
