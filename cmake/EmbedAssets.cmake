# Embeds the Studio's production build into the program: every file is Brotli-compressed at
# build time into a generated C++ table keyed by absolute path (see embed_assets/).
#
#   tavo_embed_studio(<library target> DIST <folder> QUALITY <0-11>)
#
# creates a static library holding the table. The file list is globbed with CONFIGURE_DEPENDS
# because every Studio build renames its hashed files; a new list reconfigures by itself.

function(tavo_embed_studio target)
  cmake_parse_arguments(ARG "" "DIST;QUALITY" "" ${ARGN})
  if(NOT IS_DIRECTORY "${ARG_DIST}" OR NOT EXISTS "${ARG_DIST}/index.html")
    message(FATAL_ERROR
      "The Studio's production build (${ARG_DIST}) is missing. Build it first with "
      "`make studio` (or `cd studio && npm run build`), or configure with "
      "-DTAVO_BUILD_PROGRAM=OFF.")
  endif()
  file(GLOB_RECURSE studio_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${ARG_DIST}/*")

  set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  set(table "${generated_dir}/studio_assets.cpp")
  add_custom_command(
    OUTPUT "${table}"
    COMMAND tavo_embed_assets "${ARG_DIST}" "${generated_dir}/studio_blobs" "${ARG_QUALITY}"
            "${table}"
    DEPENDS tavo_embed_assets ${studio_files}
    COMMENT "Embedding the Studio (Brotli quality ${ARG_QUALITY})"
    VERBATIM)

  add_library(${target} STATIC "${table}")
  # The table includes studio_assets/embedded_assets.h from the folder that calls this
  # function.
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()
