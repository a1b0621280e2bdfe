# Installs the headers, the static libraries with their compiled-in resources and a CMake
# package, so that a host writes find_package(Quibel) and links the one target Quibel::Controls.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(qm_controls INTERFACE)
target_link_libraries(qm_controls INTERFACE qm_registration)
set_target_properties(qm_controls PROPERTIES EXPORT_NAME Controls)

set(QM_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/quibel)
set(QM_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quibel)

list(TRANSFORM QM_SUBSYSTEMS PREPEND qm_ OUTPUT_VARIABLE qm_libraries)
get_property(qm_resource_targets GLOBAL PROPERTY QM_RESOURCE_TARGETS)
install(TARGETS qm_controls ${qm_libraries} ${qm_resource_targets}
        EXPORT QuibelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/quibel-objects
        INCLUDES DESTINATION ${QM_INCLUDE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${QM_INCLUDE_DIR}
        FILES_MATCHING PATTERN "*.h")
install(EXPORT QuibelTargets NAMESPACE Quibel:: DESTINATION ${QM_PACKAGE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuibelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QuibelConfig.cmake
                              INSTALL_DESTINATION ${QM_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuibelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuibelConfig.cmake ${PROJECT_BINARY_DIR}/QuibelConfigVersion.cmake
        DESTINATION ${QM_PACKAGE_DIR})
