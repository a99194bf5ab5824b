# Kills a process that is saving prefs, hundreds of times, and checks every save left behind.
# Run alone with: ctest -R crash_safety
add_test(NAME prefs_crash_safety COMMAND whirlwood_tests --gtest_filter=PrefsCrashSafety.*)
set_tests_properties(prefs_crash_safety PROPERTIES
  ENVIRONMENT WHIRLWOOD_CRASH_SAFETY=1
  TIMEOUT 120
  FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
