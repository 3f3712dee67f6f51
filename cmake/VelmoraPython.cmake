# ---------------------------------------------------------------------------
# velmora_add_python_module(<interpreter> <out_var>)
#
# Builds the extension module for one interpreter, named after its minor
# version (velmora_py313, velmora_py311), from the shared binding sources, and
# returns the target name in <out_var>. pybind11's own CMake helpers bind a
# project to a single interpreter; two modules in one build need this instead.
# ---------------------------------------------------------------------------
set(VELMORA_SUPPORTED_PYTHONS 313 311)

function(velmora_query_python python out_prefix)
  execute_process(
    COMMAND "${python}" -c "import sys, sysconfig, pybind11; print(f'{sys.version_info[0]}{sys.version_info[1]}'); print(sysconfig.get_paths()['include']); print(sysconfig.get_config_var('EXT_SUFFIX')); print(pybind11.get_include())"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Cannot query ${python} (is pybind11 installed for it? `make deps` installs it):\n${err}")
  endif()
  string(REPLACE "\n" ";" fields "${out}")
  list(GET fields 0 version)
  list(GET fields 1 include_dir)
  list(GET fields 2 suffix)
  list(GET fields 3 pybind11_dir)
  set(${out_prefix}_VERSION "${version}" PARENT_SCOPE)
  set(${out_prefix}_INCLUDE "${include_dir}" PARENT_SCOPE)
  set(${out_prefix}_SUFFIX "${suffix}" PARENT_SCOPE)
  set(${out_prefix}_PYBIND11 "${pybind11_dir}" PARENT_SCOPE)
endfunction()

function(velmora_add_python_module python sources out_var)
  velmora_query_python("${python}" PY)
  if(NOT PY_VERSION IN_LIST VELMORA_SUPPORTED_PYTHONS)
    message(FATAL_ERROR "${python} is Python ${PY_VERSION}; Velmora builds for Python 3.13 and 3.11 only.")
  endif()
  set(name "velmora_py${PY_VERSION}")
  add_library(${name} MODULE ${sources})
  target_compile_definitions(${name} PRIVATE VELMORA_MODULE_NAME=${name})
  target_include_directories(${name} SYSTEM PRIVATE "${PY_INCLUDE}" "${PY_PYBIND11}")
  target_link_libraries(${name} PRIVATE velmora_engine)
  # The interpreter provides the Python symbols at load time; keep the
  # engine's own symbols inside the module so PyInit_* is all it exports.
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
  # The binding files are compiled as one: each would parse and instantiate
  # much of pybind11 again, which is most of the module's build time.
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE 0
    PREFIX ""
    SUFFIX "${PY_SUFFIX}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/python")
  # Loaded into an interpreter of another minor version, the module must live
  # long enough to refuse with its own ImportError; the loader's RTLD_NOW would
  # otherwise fail first on C API functions that version lacks. Weak references
  # let it load; the version check runs before any of them is used.
  add_custom_command(TARGET ${name} PRE_LINK
    COMMAND "${CMAKE_COMMAND}" -DOBJCOPY=${CMAKE_OBJCOPY} "-DOBJECTS=$<TARGET_OBJECTS:${name}>"
            -P "${PROJECT_SOURCE_DIR}/cmake/WeakenPythonReferences.cmake"
    VERBATIM)
  set(${out_var} ${name} PARENT_SCOPE)
endfunction()
