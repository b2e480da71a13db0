# A stand-in dish and router for trying the program by hand (see tests/fakes/device_server.hpp).
add_executable(quilm_fake_device ${CMAKE_SOURCE_DIR}/tests/fakes/run/fake_device_main.cpp)
target_link_libraries(quilm_fake_device PRIVATE quilm_testlib)
quilm_warnings(quilm_fake_device)
