# Writes a C++ file that defines the text of a file as a std::string_view.
# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=kName -P EmbedText.cmake
file(READ "${INPUT}" content)
if(content MATCHES "\\)lanterix_text\"")
  message(FATAL_ERROR "${INPUT} holds the end marker of the raw string")
endif()
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new" "// Made from ${source} by cmake/EmbedText.cmake.\n"
  "#include <string_view>\n"
  "extern const std::string_view ${NAME};\n"
  "const std::string_view ${NAME} = R\"lanterix_text(${content})lanterix_text\";\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
