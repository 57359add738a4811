# The installed tree: bin/hx, the libraries with their registry in lib/, and what a client builds
# against. It is included before the tests are added, so their own servers are not installed.

get_property(libraries GLOBAL PROPERTY HX_SHARED_LIBRARIES)
get_property(servers GLOBAL PROPERTY HX_SERVERS)
get_target_property(typeLibraries hx_interfaces HX_TYPE_LIBRARIES)
list(TRANSFORM servers APPEND _module OUTPUT_VARIABLE modules)

# Everything but the tests and benchmarks.
add_custom_target(libraries)
add_dependencies(libraries hx ${libraries} ${servers})

install(TARGETS hx hx_interfaces ${libraries} ${modules} RUNTIME DESTINATION bin
    LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
install(FILES ${typeLibraries} DESTINATION lib)
install(FILES cmake/HxConfig.cmake DESTINATION lib/cmake/Hx)
install(DIRECTORY platform interfaces ${PROJECT_BINARY_DIR}/generated/interfaces
    DESTINATION include/hx FILES_MATCHING PATTERN *.h PATTERN *.idl)

install(CODE [[
    set(tree "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(REMOVE "${tree}/lib/VeslOp.tlb")
]])
foreach(server IN LISTS servers)
    install(CODE "execute_process(COMMAND \"\${tree}/bin/hx\" register \"\${tree}/lib/${server}.so\"
        COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
