# Shared build settings for every Quovix target.

set(QUOVIX_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QHash> <QtCore/QList> <QtSql/QSqlQuery> <QtSql/QSqlDatabase>
  <memory> <vector> <string> <functional> <optional>)

function(quovix_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_USE_QSTRINGBUILDER)
endfunction()

