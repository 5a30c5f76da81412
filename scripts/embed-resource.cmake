# Turns INPUT into a C++ source that defines the application icon's bytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Generated from the icon's SVG at build time.\n"
  "#include \"app/ApplicationIcon.h\"\n\n"
  "namespace kestrova::app {\n"
  "namespace {\nconstexpr char iconBytes[] = {${bytes}};\n}\n"
  "std::string_view applicationIconSVG() { return {iconBytes, ${byte_count}}; }\n"
  "} // namespace kestrova::app\n")
