# talvenor_embed_assets(<target> <dir> <cxx-namespace>)
# Compresses every file of <dir> with Debian's brotli encoder (quality 11, window 22) into a generated
# source that defines `std::span<const platform::AssetEntry> <cxx-namespace>::asset_table()`, and adds
# it to <target>. The source is made again whenever a file of <dir> is added, removed or changed.
function(talvenor_embed_assets target dir namespace)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(TALVENOR_BROTLI_ENCODER brotli REQUIRED DOC "Debian's brotli command-line encoder")
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/asset_pack.py)
  get_filename_component(dir ${dir} ABSOLUTE)
  # CONFIGURE_DEPENDS: a file added to or removed from the folder re-runs the glob at build time.
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${dir}/*)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_assets.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${script}
            --dir ${dir} --namespace ${namespace} --output ${output}
            --brotli ${TALVENOR_BROTLI_ENCODER} --quality 11 --window 22
    DEPENDS ${asset_files} ${script}
    COMMENT "Packing the assets of ${dir} for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
