# A demonstration of the platform layer on both backends (docs/platform.md).
add_executable(platform-demo platform_demo.cpp)
target_link_libraries(platform-demo PRIVATE metronome_options platform)
