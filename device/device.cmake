# The simulated device: its library (for the program and in-process tests) and pool-device.
set(POOL_APP_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/monitor/resources)
set(POOL_DEVICE_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/PoolMonitor.app)

add_library(device_objects OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/Commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceDirectory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Simulator.cpp)
target_include_directories(device_objects PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(device_objects PUBLIC platform PkgConfig::LIBXML2)
target_compile_definitions(device_objects PRIVATE
  POOL_APP_RESOURCES_DIR="${POOL_APP_RESOURCES_DIR}"
  POOL_DEVICE_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")

# The application's bundle beside the program, refreshed whenever a resource changes.
file(GLOB POOL_APP_RESOURCES CONFIGURE_DEPENDS ${POOL_APP_RESOURCES_DIR}/*)
set(POOL_BUNDLE_COPIES)
foreach(resource ${POOL_APP_RESOURCES})
  get_filename_component(name ${resource} NAME)
  add_custom_command(OUTPUT ${POOL_DEVICE_BUNDLE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resource} ${POOL_DEVICE_BUNDLE_DIR}/${name}
    DEPENDS ${resource} VERBATIM)
  list(APPEND POOL_BUNDLE_COPIES ${POOL_DEVICE_BUNDLE_DIR}/${name})
endforeach()
add_custom_target(device_bundle DEPENDS ${POOL_BUNDLE_COPIES})

# In-process tests: the simulator with the sample service linked in. The program: the simulator
# alone, which loads the service's module only for a session that asks for the service.
add_library(device_core STATIC ${CMAKE_CURRENT_LIST_DIR}/sample-service/DeviceService.cpp)
target_link_libraries(device_core PUBLIC device_objects sample_service)
add_library(device_sim STATIC ${CMAKE_CURRENT_LIST_DIR}/ServiceLoader.cpp)
target_link_libraries(device_sim PUBLIC device_objects ${CMAKE_DL_LIBS})

add_executable(pool-device ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(pool-device PRIVATE device_sim app)
add_dependencies(pool-device device_bundle sample_service_module)
