# Writes OUTPUT, a C++ source defining the application icon: the SVG at SVG and the PNG bitmaps
# listed in PNGS (each named <pixels>.png), as byte arrays.
function(byte_array file name out_length out_definition)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${out_length} ${byte_count} PARENT_SCOPE)
  set(${out_definition} "constexpr char ${name}[] = {${bytes}};\n" PARENT_SCOPE)
endfunction()

byte_array("${SVG}" svgBytes svg_length svg_definition)
set(definitions "${svg_definition}")
set(representations "")
string(REPLACE "," ";" png_list "${PNGS}")
foreach(png IN LISTS png_list)
  get_filename_component(pixels "${png}" NAME_WE)
  byte_array("${png}" png${pixels}Bytes png_length png_definition)
  string(APPEND definitions "${png_definition}")
  string(APPEND representations "        {${pixels}, {png${pixels}Bytes, ${png_length}}},\n")
endforeach()

file(WRITE "${OUTPUT}"
  "// Generated from the icon's SVG at build time.\n"
  "#include \"app/ApplicationIcon.h\"\n\n"
  "namespace kestrova::app {\n"
  "namespace {\n${definitions}}\n\n"
  "platform::Image applicationIcon() {\n"
  "    return platform::Image{{svgBytes, ${svg_length}}, {\n${representations}    }};\n"
  "}\n"
  "} // namespace kestrova::app\n")
