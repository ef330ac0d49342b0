# Run before the bundle or the package is made: a build that trusts the test-only update
# key (whose secret half is in the repository) or runs privileged updates through the
# tests' stand-in for pkexec must never be handed to users. The tests that make bundles or
# packages of such a build say so by setting VELMO_TEST_ONLY_RELEASE in the environment.
#   cmake -DREFUSAL=<text or empty> -P check-release-settings.cmake
if(NOT "${REFUSAL}" STREQUAL "" AND "$ENV{VELMO_TEST_ONLY_RELEASE}" STREQUAL "")
  message(FATAL_ERROR "${REFUSAL}; configure a release build without it (set VELMO_TEST_ONLY_RELEASE=1 in the "
                      "environment for a test-only bundle or package)")
endif()
