# The safe writer and bounded reader every output goes through. No Qt: the core links it.
add_library(nv_safe_file STATIC ${CMAKE_CURRENT_LIST_DIR}/safe_file.cpp)
target_link_libraries(nv_safe_file PUBLIC nv_model)
target_include_directories(nv_safe_file PUBLIC ${PROJECT_SOURCE_DIR}/src)
