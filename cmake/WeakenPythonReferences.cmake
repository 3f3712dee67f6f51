# Makes the Python C API references of the given object files weak, leaving
# the module's entry point (PyInit_*) as it is. Run with -DOBJCOPY= -DOBJECTS=.
foreach(object IN LISTS OBJECTS)
  execute_process(
    COMMAND "${OBJCOPY}" --wildcard "--weaken-symbol=!PyInit_*" "--weaken-symbol=Py*" "--weaken-symbol=_Py*" "${object}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${object}")
  endif()
endforeach()
