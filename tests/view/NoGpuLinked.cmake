# Fails when any of FILES needs the GPU side (SDL2, EGL, GLES), directly or through a library it
# loads. Run by ctest: cmake -DFILES="a;b" -P NoGpuLinked.cmake
foreach(file ${FILES})
    execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE needs RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "ldd cannot read ${file}")
    endif()
    string(REGEX MATCHALL "lib(SDL2|EGL|GLESv2|GL)[-.][^ \t\n]*" gpu "${needs}")
    if(gpu)
        list(REMOVE_DUPLICATES gpu)
        message(FATAL_ERROR "${file} loads the GPU side: ${gpu}")
    endif()
endforeach()
