# The translations: each po/LANG.po is compiled by gettext's msgfmt (with its
# format and header checks) into the content folder as
# locale/LANG/LC_MESSAGES/bladewheel.mo, where the game reads it
# (src/platform/core/Translation.h). Appends the outputs to
# BW_GENERATED_OUTPUTS and their content paths to BW_GENERATED_CONTENT.
find_program(BW_MSGFMT msgfmt REQUIRED DOC "gettext's msgfmt (Debian: gettext)")
file(GLOB bw_po_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
foreach(po ${bw_po_files})
  get_filename_component(lang ${po} NAME_WE)
  set(rel locale/${lang}/LC_MESSAGES/bladewheel.mo)
  add_custom_command(OUTPUT ${BW_BUILD_ASSETS}/${rel}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BW_BUILD_ASSETS}/locale/${lang}/LC_MESSAGES
    COMMAND ${BW_MSGFMT} --check --output-file=${BW_BUILD_ASSETS}/${rel} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${lang} translation"
    VERBATIM)
  list(APPEND BW_GENERATED_OUTPUTS ${BW_BUILD_ASSETS}/${rel})
  list(APPEND BW_GENERATED_CONTENT ${rel})
endforeach()
