# Shared build settings for every Quovix target.

set(QUOVIX_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QHash> <QtCore/QList> <QtSql/QSqlQuery> <QtSql/QSqlDatabase>
  <memory> <vector> <string> <functional> <optional>)

function(quovix_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_USE_QSTRINGBUILDER)
endfunction()


# The test build (scripts/test.sh) runs under AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour aborts instead of only
# printing, so a test that meets it fails. Applies to every target.
option(QUOVIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUOVIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

# Environment of every test: Qt without a display and, in the test build,
# sanitizer reports that stop the program with the whole stack. The
# programs a test starts (workers, quovix-admin) inherit it.
set(QUOVIX_TEST_ENV QT_QPA_PLATFORM=offscreen)
if(QUOVIX_SANITIZE)
  list(APPEND QUOVIX_TEST_ENV
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:suppressions=${CMAKE_SOURCE_DIR}/tests/support/asan.supp
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1)
endif()
