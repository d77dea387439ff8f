# Every target of ours compiles with the same strict flags; third-party headers are system
# includes, so their warnings do not fail our build.
add_library(vorlent_flags INTERFACE)
target_compile_options(vorlent_flags INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
target_compile_features(vorlent_flags INTERFACE cxx_std_20)
# At -O3, GCC 12 reports -Wrestrict inside libstdc++'s own string concatenation (its bug
# 105329), wherever a literal is added to a temporary string: shown, but it may not stop an
# optimised build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vorlent_flags INTERFACE $<$<CONFIG:Release>:-Wno-error=restrict>)
endif()
if(VORLENT_SANITIZE)
  target_compile_options(vorlent_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vorlent_flags INTERFACE -fsanitize=address,undefined)
endif()
