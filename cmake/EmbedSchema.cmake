# Writes a C++ source holding every file of the wire schema folder as text, so the host checks
# against exactly the schema the page's types were generated from.
#   cmake -DSCHEMA_DIR=<folder> -DOUTPUT=<file.cpp> -P EmbedSchema.cmake
file(GLOB_RECURSE schema_files RELATIVE ${SCHEMA_DIR} ${SCHEMA_DIR}/*.json)
list(SORT schema_files)
set(delimiter "vorlent_schema")
set(body "")
foreach(name IN LISTS schema_files)
  file(READ ${SCHEMA_DIR}/${name} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} holds the text that ends an embedded file")
  endif()
  string(APPEND body "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
set(content "// Generated from the schema folder by cmake/EmbedSchema.cmake; do not edit.
#include \"store/wire_contract.h\"

namespace vorlent::store {

const std::vector<model::SchemaDocument>& embeddedWireSchema() {
  static const std::vector<model::SchemaDocument> files = {
${body}  };
  return files;
}

}  // namespace vorlent::store
")
# Rewritten only when it changed, so an unchanged schema does not rebuild the store.
set(previous "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
endif()
if(NOT previous STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
