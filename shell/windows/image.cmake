# Windows executable image: the resources it carries (application icon, version block, manifest) and
# the linker settings that fix the kind of image it is. Include at file scope, then call
# talvenor_windows_image(<target>) on the executable target.
include_guard(DIRECTORY)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/config.cmake)

if(WIN32)
  # Must happen at file scope: CMake refuses enable_language() inside a function.
  enable_language(RC)
endif()


# The program database takes the package name in the form identifiers allow.
string(REPLACE "-" "_" TALVENOR_PDB_NAME "${TALVENOR_PACKAGE_NAME}.pdb")

function(talvenor_windows_image target)
  if(NOT WIN32)
    message(FATAL_ERROR "talvenor_windows_image(${target}): only for builds that target Windows")
  endif()

  set(TALVENOR_RC_ICON "${TALVENOR_APPLICATION_ICON_FILE}")
  set(TALVENOR_RC_MANIFEST "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/talvenor.manifest")
  set(rc_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/talvenor.rc")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/talvenor.rc.in" "${rc_file}" @ONLY)
  # The resource compiler does not report the files a script pulls in.
  set_source_files_properties("${rc_file}" PROPERTIES
    OBJECT_DEPENDS "${TALVENOR_RC_ICON};${TALVENOR_RC_MANIFEST}")

  # The script is compiled in a library of its own because the directory's compile options are
  # C++ compiler flags that the resource compiler would reject.
  set(resources ${target}_resources)
  add_library(${resources} OBJECT "${rc_file}")
  set_property(TARGET ${resources} PROPERTY COMPILE_OPTIONS "")
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${resources}>)

  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  set(pdb "$<TARGET_FILE_DIR:${target}>/${TALVENOR_PDB_NAME}")
  set(gnu "$<LINK_LANG_AND_ID:CXX,GNU,Clang>")
  set(msvc "$<LINK_LANG_AND_ID:CXX,MSVC>")
  target_link_options(${target} PRIVATE
    # Only system DLLs at run time: the C++ runtime, libgcc and winpthread are linked in.
    "$<${gnu}:-static;-static-libgcc;-static-libstdc++>"
    # GUI subsystem; subsystem and operating-system version 6.0.
    "$<${gnu}:LINKER:--subsystem,windows:6.0>"
    "$<${gnu}:LINKER:--major-os-version,6,--minor-os-version,0>"
    "$<${msvc}:/SUBSYSTEM:WINDOWS,6.0>"
    # Loader options and file characteristics (GNU ld marks every x86-64 image large-address aware
    # and has no switch for it there).
    "$<${gnu}:LINKER:--high-entropy-va,--dynamicbase,--nxcompat,--tsaware>"
    "$<${msvc}:/LARGEADDRESSAWARE;/HIGHENTROPYVA;/DYNAMICBASE;/NXCOMPAT;/TSAWARE>"
    # Main-thread stack: 1 MiB reserved, 4 KiB committed. The pair is one linker argument whose
    # comma LINKER: would split, hence -Xlinker.
    "$<${gnu}:SHELL:-Xlinker --stack -Xlinker 1048576,4096>"
    "$<${msvc}:/STACK:1048576,4096>"
    # A CodeView debug record naming the program database; the header checksum stays 0.
    "$<${gnu}:LINKER:--pdb=${pdb}>"
    "$<${msvc}:/DEBUG;/PDB:${pdb};/PDBALTPATH:%_PDB%>"
    # The manifest comes from the resource script, not from the linker.
    "$<${msvc}:/MANIFEST:NO>"
  )

  # The MSVC linker leaves the checksum 0 unless told /RELEASE; GNU ld always computes one. The COFF
  # symbol table is stripped after the link, then the header is finished (finish_pe_header.py).
  if(NOT MSVC)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(strip_step)
    if(CMAKE_STRIP AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      set(strip_step COMMAND "${CMAKE_STRIP}" --strip-all "$<TARGET_FILE:${target}>")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      ${strip_step}
      COMMAND Python3::Interpreter "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/finish_pe_header.py" "$<TARGET_FILE:${target}>"
      VERBATIM)
  endif()
endfunction()
