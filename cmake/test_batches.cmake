# The tests' files are compiled in batches of 32 (CMake's unity build):
# GoogleTest's headers and the test macros' code are then compiled once per
# batch instead of once per file, which halves what the tests cost the
# compilers and clang-tidy. Names at file scope, even in an unnamed
# namespace, must therefore differ between the files of one test binary.
function(zarvok_test_batches)
  set_target_properties(${ARGN} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE 32
    # A batch includes its files; that is the point, not a slip.
    UNITY_BUILD_CODE_BEFORE_INCLUDE "// NOLINTNEXTLINE(bugprone-suspicious-include)")
endfunction()
